// Reading the logger's settings record: clock, interval and setup window,
// texts, start and stop conditions, paint types (matched with the library
// files they were sent from), batch names and alarm limits.
#include "data/librarypath.h"
#include "data/productdocument.h"
#include "logger/curespec.h"
#include "logger/dataloggercom.h"
#include "platform/com/date.h"
#include "platform/file/file.h"
#include "settings/settings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <vector>

namespace qrv::logger {

using namespace facade;

namespace {

constexpr int kPaintTypeFolder = 3;
constexpr int kPaintTypeDocument = 4;
constexpr size_t kProfileStringLimit = 1023;

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool SameKey(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// A logger text ends at its first NUL: fixed-width fields come padded.
std::string TextUpToNul(const std::string& text) { return text.substr(0, text.find('\0')); }

// A limit attribute as text: a text as it is, a number in decimal.
bool VariantText(const com::Variant& value, std::string& text)
{
    if (const com::BStr* s = value.asBstr()) {
        text = *s;
        return true;
    }
    int32_t whole = 0;
    double real = 0;
    if (value.toDouble(real)) {
        if (value.toInt32(whole) && double(whole) == real) {
            text = std::to_string(whole);
        } else {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%g", real);
            text = buffer;
        }
        return true;
    }
    return false;
}

}  // namespace

std::string PaintTypeFilePath(int32_t serial)
{
    std::string folder;
    GetFolderSetting(kPaintTypeFolder, folder);
    return folder + std::to_string(long(serial)) + ".ini";
}

namespace {

// Keys of the paint-type file are paint-type names: a backslash escapes the
// characters that would change a line's meaning (the key's end at '=', a
// comment or section at its start, blanks at either end, line breaks), so a
// name can never add a line or another key. Names without them are written
// as they are, as the other system writes them.
std::string EscapeKey(const std::string& name)
{
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool edge = i == 0 || i + 1 == name.size();
        if (c == '\\' || c == '=' || ((c == ';' || c == '[') && i == 0) || ((c == ' ' || c == '\t') && edge))
            out += '\\', out += c;
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

// A line's key (up to the first '=' no backslash escapes) and its value.
bool SplitLine(const std::string& line, std::string& key, std::string& value)
{
    std::string raw;
    size_t i = 0;
    for (; i < line.size() && line[i] != '='; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            const char next = line[++i];
            raw += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
            // An escaped blank at either end is part of the key: mark it so
            // trimming keeps it.
            if (next == ' ' || next == '\t')
                raw.back() = char(next == ' ' ? 1 : 2);
            continue;
        }
        raw += line[i];
    }
    if (i >= line.size())
        return false;
    key = Trimmed(raw);
    for (char& c : key)
        if (c == 1 || c == 2)
            c = c == 1 ? ' ' : '\t';
    value = Trimmed(line.substr(i + 1));
    return true;
}

bool IsSection(const std::string& text, bool& files)
{
    if (text.empty() || text[0] != '[')
        return false;
    const size_t close = text.find(']');
    files = close != std::string::npos && SameKey(Trimmed(text.substr(1, close - 1)), "Files");
    return true;
}

}  // namespace

std::string LookUpPaintTypeFile(int32_t serial, const std::string& name)
{
    std::ifstream in(ResolveCaseInsensitive(PaintTypeFilePath(serial)));
    std::string line;
    bool inFiles = false;
    while (std::getline(in, line)) {
        const std::string text = Trimmed(line);
        if (text.empty() || text[0] == ';' || IsSection(text, inFiles))
            continue;
        std::string key, value;
        if (!inFiles || !SplitLine(text, key, value) || !(SameKey(key, name) || SameKey(key, Trimmed(name))))
            continue;
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.size() > kProfileStringLimit)
            value.resize(kProfileStringLimit);
        return value;
    }
    return {};
}

bool SavePaintTypeFile(int32_t serial, const std::string& name, const std::string& path)
{
    const std::string file = ResolveCaseInsensitive(PaintTypeFilePath(serial));
    std::vector<std::string> lines;
    {
        std::ifstream in(file, std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
        }
    }
    // A value is one line: line breaks in a path are dropped.
    std::string value;
    for (char c : path)
        if (c != '\n' && c != '\r')
            value += c;
    const std::string entry = EscapeKey(name) + "=" + value;

    bool inFiles = false, done = false;
    size_t filesEnd = std::string::npos;
    for (size_t i = 0; i < lines.size() && !done; ++i) {
        const std::string text = Trimmed(lines[i]);
        bool files = false;
        if (IsSection(text, files)) {
            if (inFiles && filesEnd == std::string::npos)
                filesEnd = i;
            inFiles = files;
            continue;
        }
        std::string key, old;
        if (inFiles && !text.empty() && text[0] != ';' && SplitLine(text, key, old) && SameKey(key, name)) {
            lines[i] = entry;
            done = true;
        }
    }
    if (!done) {
        if (inFiles && filesEnd == std::string::npos)
            filesEnd = lines.size();
        if (filesEnd == std::string::npos) {
            lines.push_back("[Files]");
            lines.push_back(entry);
        } else {
            // After the section's last line that is not blank.
            size_t at = filesEnd;
            while (at > 0 && Trimmed(lines[at - 1]).empty())
                --at;
            lines.insert(lines.begin() + long(at), entry);
        }
    }
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    // Written beside and renamed over the old file, so a failed write
    // leaves the old one.
    const std::string temporary = file + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    return std::rename(temporary.c_str(), file.c_str()) == 0;
}

void CDataloggerComLink::LookUpPaintTypeFileName(CLoggerPaintType& paint) const
{
    paint.m_strFile = LookUpPaintTypeFile(m_nSerial, paint.m_Name);
}

void CDataloggerComLink::ClearSetupFields()
{
    m_Settings.m_PaintTypes.clear();
    m_Settings.m_nSelectedPaintType = -1;
    m_Settings.m_SimpleLimits.clear();
    m_Settings.m_nInterval = 0;
    m_Settings.m_nPointCount = 0;
}

int32_t CDataloggerComLink::ReadSetup(int32_t)
{
    Activity(1);
    ClearSetupFields();
    HRESULT result = E_FAIL;
    if (m_pFacade) {
        // Taken over only from a read that succeeded: a driver may have
        // filled some of them before it failed.
        int32_t serial = m_nSerial, interval = 0, points = 0, words[8] = {};
        DATE clock = m_Settings.m_LoggerClock;
        result = m_pFacade->ReadLoggerSetup(&serial, &clock, &interval, &points, 8, words);
        if (SUCCEEDED(result)) {
            m_nSerial = serial;
            m_Settings.m_LoggerClock = clock;
            m_Settings.m_nInterval = interval;
            m_Settings.m_nPointCount = points;
        }
    }
    Activity(0);
    return result;
}

bool CDataloggerComLink::ReadSettings()
{
    Activity(1);
    ClearSetupFields();
    CLoggerSettings& s = m_Settings;
    int32_t serial = m_nSerial, interval = 0, points = 0, words[8] = {};
    DATE clock = s.m_LoggerClock;
    if (m_pFacade && SUCCEEDED(m_pFacade->ReadLoggerSetup(&serial, &clock, &interval, &points, 8, words))) {
        m_nSerial = serial;
        s.m_LoggerClock = clock;
        s.m_nInterval = interval;
        s.m_nPointCount = points;

        // The facade's name slot carries the description, its description
        // slot the paint type; what it leaves alone stays.
        com::BStr description(s.m_bstrDescription), paintType(s.m_bstrPaintType);
        int16_t unit = s.m_nTemperatureUnit;
        if (SUCCEEDED(m_pFacade->ReadLoggerExtra(&description, &paintType, &unit))) {
            s.m_bstrDescription = TextUpToNul(description);
            s.m_bstrPaintType = TextUpToNul(paintType);
            s.m_nTemperatureUnit = unit;
        }
        if (HasFeature(6)) {
            double start = 0, stop = 0;
            if (SUCCEEDED(m_pFacade->GetStartStopTemp(&start, &stop))) {
                s.m_nStartTemperature = int32_t(EncodeTemperature(start));
                s.m_nStopTemperature = int32_t(EncodeTemperature(stop));
            }
        }
        if (HasFeature(5)) {
            DATE start = 0, stop = 0;
            if (SUCCEEDED(m_pFacade->GetStartStopTime(&start, &stop))) {
                s.m_StartTime = start;
                s.m_StopTime = stop;
            }
        }
        if (HasFeature(13))
            ReadPaintTypes();
        if (HasFeature(18)) {
            s.m_BatchNames.clear();
            for (int32_t i = 0; i < 8; ++i)
                s.m_BatchNames.push_back(GetLoggerText(i));
        }
        if (HasFeature(14))
            ReadSimpleLimits();
        for (int i = 0; i < 4; ++i) {
            s.m_CustomSpec.m_Times[i] = words[i];
            s.m_CustomSpec.m_Temperatures[i] = ReadingWord(words[4 + i]);
        }
        s.m_ReadTime = com::nowLocal();
    }
    FillLiveSettings();
    Activity(0);
    return true;
}

void CDataloggerComLink::ReadPaintTypes()
{
    CLoggerSettings& s = m_Settings;
    int32_t most = 0;
    if (FAILED(m_pFacade->get_MaxNumberOfPaintTypes(&most)))
        return;
    s.m_nMaxPaintTypes = most;
    int32_t count = 0;
    if (most < 1 || FAILED(m_pFacade->get_CurrentNumberOfPaintTypes(&count)))
        return;
    int32_t selected = -1;
    if (FAILED(m_pFacade->GetGenericValue(1, &selected)))
        selected = -1;
    s.m_nSelectedPaintType = selected;
    // Number 0 is the logger's own setup window; the paint types follow.
    for (int32_t i = 1; i < count && !Cancelled(); ++i) {
        CLoggerPaintType paint;
        com::BStr name;
        int32_t* t = paint.m_Times;
        int32_t temps[4] = {};
        if (FAILED(m_pFacade->GetPaintInformation(i, &name, &paint.m_PointCount, &t[0], &t[1], &t[2], &t[3],
                                                  &temps[0], &temps[1], &temps[2], &temps[3])))
            continue;
        paint.m_Name = name;
        for (int k = 0; k < 4; ++k)
            paint.m_Temperatures[k] = ReadingWord(temps[k]);
        LookUpPaintTypeFileName(paint);
        // The library file the paint type was sent from: its window stands
        // when it differs from the logger's; a file that is missing or
        // cannot be read leaves the logger's values.
        if (!paint.m_strFile.empty()) {
            try {
                if (const auto path = ResolveLibraryFile(paint.m_strFile)) {
                    File in(path->string(), File::Read);
                    CProductDocument document;
                    if (document.Read(in, kPaintTypeDocument)) {
                        const CCureSpecification library = CreateCureFromProduct(document);
                        if (!IsSameCure(library, paint)) {
                            const std::string keepName = paint.m_Name;
                            static_cast<CCureSpecification&>(paint) = library;
                            paint.m_Name = keepName;
                            paint.m_bDiffers = 1;
                        }
                        paint.m_bFileRead = 1;
                    }
                }
            } catch (const std::exception&) {
                // A damaged file: the entry stays as the logger gave it.
            }
        }
        s.m_PaintTypes.push_back(std::move(paint));
    }
}

void CDataloggerComLink::ReadSimpleLimits()
{
    int32_t count = 0;
    if (FAILED(m_pFacade->get_NumberOfSimpleLimits(&count)))
        return;
    for (int32_t i = 0; i < count; ++i) {
        CLoggerSimpleLimit limit;
        int32_t enabled = 0;
        double lower = limit.m_dLower, upper = limit.m_dUpper;
        m_pFacade->GetSimpleLimit(i, &enabled, &lower, &upper);
        limit.m_bEnabled = enabled != 0;
        limit.m_dLower = lower;
        limit.m_dUpper = upper;
        com::Variant name, kind, least, most;
        if (SUCCEEDED(m_pFacade->get_SimpleLimitAttribute(i, 1, &name)))
            VariantText(name, limit.m_strName);
        if (SUCCEEDED(m_pFacade->get_SimpleLimitAttribute(i, 2, &kind)))
            kind.toInt32(limit.m_nValueKind);
        if (SUCCEEDED(m_pFacade->get_SimpleLimitAttribute(i, 3, &least)))
            least.toDouble(limit.m_dMinimum);
        if (SUCCEEDED(m_pFacade->get_SimpleLimitAttribute(i, 4, &most)))
            most.toDouble(limit.m_dMaximum);
        m_Settings.m_SimpleLimits.push_back(std::move(limit));
    }
}

void CDataloggerComLink::FillLiveSettings()
{
    const CLoggerSettings& s = m_Settings;
    ::CLoggerSettings& live = m_LiveSettings;
    live.m_TemperatureUnit = s.m_nTemperatureUnit;
    live.m_HoldsPaintTypes = s.m_nMaxPaintTypes >= 1 && HasFeature(13);
    live.m_SelectedPaintType = s.m_nSelectedPaintType;
    live.m_PaintTypes.assign(s.m_PaintTypes.begin(), s.m_PaintTypes.end());
    live.m_CurePoints = s.m_CustomSpec;
    live.m_CurePoints.m_PointCount = std::clamp(s.m_nPointCount, 0, 4);
    live.m_AlarmLimits.clear();
    for (const CLoggerSimpleLimit& limit : s.m_SimpleLimits)
        live.m_AlarmLimits.push_back({limit.m_bEnabled != 0, limit.m_nValueKind, limit.m_dLower, limit.m_dUpper});
}

}  // namespace qrv::logger
