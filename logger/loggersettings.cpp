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

std::string LookUpPaintTypeFile(int32_t serial, const std::string& name)
{
    std::ifstream in(ResolveCaseInsensitive(PaintTypeFilePath(serial)));
    std::string line;
    bool inFiles = false;
    while (std::getline(in, line)) {
        const std::string text = Trimmed(line);
        if (text.empty() || text[0] == ';')
            continue;
        if (text[0] == '[') {
            const size_t close = text.find(']');
            inFiles = close != std::string::npos && SameKey(Trimmed(text.substr(1, close - 1)), "Files");
            continue;
        }
        const size_t equals = text.find('=');
        if (!inFiles || equals == std::string::npos || !SameKey(Trimmed(text.substr(0, equals)), Trimmed(name)))
            continue;
        std::string value = Trimmed(text.substr(equals + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.size() > kProfileStringLimit)
            value.resize(kProfileStringLimit);
        return value;
    }
    return {};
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
