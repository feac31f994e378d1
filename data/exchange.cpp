#include "data/exchange.h"

#include "data/documenttype.h"
#include "data/librarypath.h"
#include "data/probedocument.h"
#include "data/profiledocument.h"
#include "data/resultevents.h"
#include "data/samplereader.h"
#include "platform/text/cp1252.h"
#include "platform/text/userdate.h"
#include "settings/settings.h"
#include "settings/units.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/stat.h>

using namespace qrv;
namespace fs = std::filesystem;

std::string ExchangeListSeparator()
{
    // Where the decimal separator is a comma, lists are separated by
    // semicolons, as spreadsheets of those locales expect.
    return GetUnitText(1) == "," ? ";" : ",";
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string trimmed(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Leading decimal integer (blanks and a sign allowed), 0 without digits.
long long leadingInteger(const std::string& s, size_t pos = 0)
{
    while (pos < s.size() && isBlank(s[pos]))
        ++pos;
    bool negative = false;
    if (pos < s.size() && (s[pos] == '-' || s[pos] == '+'))
        negative = s[pos++] == '-';
    long long v = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
        if (v < 1000000000000LL)
            v = v * 10 + (s[pos] - '0');
        ++pos;
    }
    return negative ? -v : v;
}

// A C-style integer: "0x" hexadecimal, else decimal; pos moves past it.
long long cInteger(const std::string& s, size_t& pos)
{
    while (pos < s.size() && isBlank(s[pos]))
        ++pos;
    bool negative = false;
    if (pos < s.size() && (s[pos] == '-' || s[pos] == '+'))
        negative = s[pos++] == '-';
    long long v = 0;
    if (pos + 1 < s.size() && s[pos] == '0' && (s[pos + 1] == 'x' || s[pos + 1] == 'X')) {
        pos += 2;
        while (pos < s.size() && std::isxdigit(static_cast<unsigned char>(s[pos]))) {
            const char c = s[pos++];
            const int d = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
            if (v < (1LL << 40))
                v = v * 16 + d;
        }
    } else {
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
            if (v < 1000000000000LL)
                v = v * 10 + (s[pos] - '0');
            ++pos;
        }
    }
    return negative ? -v : v;
}

// A "%.1f" number as either this locale or the C locale writes it: the text
// up to `stop`, with the locale's decimal separator read as a point.
bool parseLooseDouble(const std::string& s, size_t& pos, const std::string& decimal, double& out)
{
    std::string t;
    size_t p = pos;
    while (p < s.size() && isBlank(s[p]))
        ++p;
    const size_t begin = p;
    while (p < s.size()) {
        if (!decimal.empty() && decimal != "." && s.compare(p, decimal.size(), decimal) == 0 &&
            t.find('.') == std::string::npos) {
            t += '.';
            p += decimal.size();
            continue;
        }
        const char c = s[p];
        if ((c >= '0' && c <= '9') || c == '.' || (c == '-' && p == begin) || (c == '+' && p == begin)) {
            t += c;
            ++p;
            continue;
        }
        break;
    }
    if (!t.empty() && t[0] == '+')
        t.erase(0, 1);
    double v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec != std::errc() || r.ptr == t.data())
        return false;
    out = v;
    pos = p;
    return true;
}

int32_t clampInt(long long v) { return int32_t(std::clamp<long long>(v, INT32_MIN, INT32_MAX)); }

// Milliseconds of an interval text: minutes ":" seconds "." fraction.
int32_t parseInterval(const std::string& value)
{
    const size_t colon = value.find(':');
    if (colon == std::string::npos)
        return clampInt(leadingInteger(value) * 60000);
    const long long minutes = leadingInteger(value.substr(0, colon));
    const std::string rest = value.substr(colon + 1);
    const size_t dot = rest.find('.');
    const long long seconds = leadingInteger(rest.substr(0, dot));
    double fraction = 0;
    if (dot != std::string::npos) {
        double scale = 0.1;
        for (size_t i = dot + 1; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i, scale /= 10)
            fraction += (rest[i] - '0') * scale;
    }
    return clampInt(minutes * 60000 + seconds * 1000 + (long long)(fraction * 1000 + 0.5));
}

// Seconds of a relative time "m:ss" (or "m:ss.f", or seconds alone).
double parseMinutesSeconds(const std::string& value)
{
    const std::string v = trimmed(value);
    const size_t colon = v.find(':');
    if (colon == std::string::npos)
        return double(leadingInteger(v));
    const long long minutes = leadingInteger(v.substr(0, colon));
    const std::string rest = v.substr(colon + 1);
    double seconds = double(leadingInteger(rest));
    const size_t dot = rest.find_first_of(".,");
    if (dot != std::string::npos) {
        double scale = 0.1;
        for (size_t i = dot + 1; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i, scale /= 10)
            seconds += (rest[i] - '0') * scale;
    }
    return double(minutes) * 60.0 + seconds;
}

// Text of a key with an index.
std::string numberedKey(const char* key, int index) { return std::string(key) + std::to_string(index); }

}  // namespace

// --- Loading ---------------------------------------------------------------------------

CTextDataFile::CTextDataFile()
{
    m_strSeparator = ExchangeListSeparator().substr(0, 4);
    m_strQuotedSeparator = "\"" + m_strSeparator + "\"";
    m_strDecimal = GetUnitText(1);
    if (m_strDecimal.empty())
        m_strDecimal = ".";
}

bool CTextDataFile::Load(const std::string& path)
{
    m_nStatus = kNotOpened;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size < 0) {
        m_nStatus = kReadFailed;
        return false;
    }
    std::string bytes;
    try {
        bytes.resize(size_t(size));
    } catch (const std::bad_alloc&) {
        m_nStatus = kOutOfMemory;
        return false;
    }
    if (size > 0 && !in.read(bytes.data(), size)) {
        m_nStatus = kReadFailed;
        return false;
    }
    return LoadText(path, bytes);
}

bool CTextDataFile::LoadText(const std::string& path, const std::string& bytes)
{
    m_strPath = path;
    try {
        m_text = cp1252ToUtf8(bytes);
    } catch (const std::bad_alloc&) {
        m_nStatus = kOutOfMemory;
        return false;
    }
    // A zero byte ends the text, as in a zero-terminated buffer.
    if (const size_t z = m_text.find('\0'); z != std::string::npos)
        m_text.resize(z);
    m_nStatus = kLoaded;
    setUp();
    return true;
}

void CTextDataFile::setUp()
{
    const fs::path p(m_strPath);
    m_nFormat = p.extension().string() == ".csv" ? 1 : 0;
    m_strTitle = p.stem().string();
    m_nCursor = 0;
    indexHeader();
    int32_t channels = 0;
    GetInt(kTextKeyChannels, channels);
    // A channel named in the header needs at least one character of the file.
    const size_t most = m_nFormat == 1 ? std::min<size_t>(255, m_text.size()) : 255;
    channels = std::clamp<int32_t>(channels, 0, int32_t(most));
    m_channelKinds.assign(size_t(channels), int(kReadingKindTemperature));
    if (m_nFormat == 1) {
        for (int i = 0; i < channels; ++i) {
            const std::string item = GetListItem(kTextKeyProbeTypes, i);
            if (item.empty())
                continue;
            switch (item[0]) {
            case 'G': m_channelKinds[size_t(i)] = int(kReadingKindGloss); break;
            case 'H': m_channelKinds[size_t(i)] = int(kReadingKindHumidity); break;
            case 'P': m_channelKinds[size_t(i)] = int(kReadingKindP); break;
            default: break;
            }
        }
    }
}

// Every header line ":" key "=" value, first occurrence of a key kept, so a
// look-up costs no scan of the file.
void CTextDataFile::indexHeader()
{
    m_header.clear();
    m_asynchStarts.clear();
    if (m_nFormat != 1)
        return;
    size_t pos = 0;
    while (pos < m_text.size()) {
        size_t end = m_text.find('\n', pos);
        if (end == std::string::npos)
            end = m_text.size();
        const size_t lineStart = pos;
        const std::string line = trimmed(m_text.substr(pos, end - pos));
        pos = end + 1;
        if (startsWith(line, ":asynchBlockStart")) {
            const size_t k = std::strlen(":asynchBlockStart");
            if (k < line.size() && std::isdigit(static_cast<unsigned char>(line[k])))
                m_asynchStarts.emplace(leadingInteger(line, k), lineStart);
            continue;
        }
        if (line.empty() || line[0] == '*' || line[0] == ';')
            continue;
        if (line[0] != ':')
            break;
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = trimmed(line.substr(0, eq));
        m_header.emplace(std::move(key), trimmed(line.substr(eq + 1)));
    }
}

int CTextDataFile::GetChannelKind(int n) const
{
    return n >= 0 && n < GetChannelCount() ? m_channelKinds[size_t(n)] : 0;
}

// --- Keys ------------------------------------------------------------------------------

bool CTextDataFile::GetKeyName(int key, int index, std::string& name) const
{
    name.clear();
    if (m_nFormat != 1)
        return false;
    switch (key) {
    case kTextKeyInterval: name = ":interval"; break;
    case kTextKeyProbeNames: name = ":probe names"; break;
    case kTextKeyOperator: name = ":operator"; break;
    case kTextKeyChannels: name = ":number of channels"; break;
    case kTextKeyReadings: name = ":number of readings"; break;
    case kTextKeyProbeTypes: name = ":probe types"; break;
    case kTextKeyDownloadDate: name = ":download date"; break;
    case kTextKeyStartRunDate: name = ":start run date"; break;
    case kTextKeyOvenStart: name = ":relative oven start time"; break;
    case kTextKeyVersion: name = ":version"; break;
    case kTextKeyFileType: name = ":file type"; break;
    case kTextKeyEvents: name = ":events"; break;
    case kTextKeyEvent: name = numberedKey(":event", index); break;
    case kTextKeyTriggers: name = ":triggers"; break;
    case kTextKeyTrigger: name = numberedKey(":trigger", index); break;
    case kTextKeyAsynchBlocks: name = ":asynchBlocks"; break;
    case kTextKeyAsynchBlockStart: name = numberedKey(":asynchBlockStart", index); break;
    default: return false;
    }
    return true;
}

bool CTextDataFile::GetValue(int key, std::string& text, int index) const
{
    text.clear();
    if (key == kTextKeyTitle) {
        text = m_strTitle;
        return true;
    }
    std::string name;
    if (!GetKeyName(key, index, name))
        return false;
    const auto it = m_header.find(name);
    if (it == m_header.end())
        return false;
    text = it->second;
    return true;
}

bool CTextDataFile::GetInt(int key, int32_t& value, int index)
{
    value = 0;
    if (m_nFormat != 1) {
        if (key == kTextKeyChannels) {
            value = 6;
            return true;
        }
        if (key == kTextKeyInterval) {
            value = 1000;
            return true;
        }
        if (key != kTextKeySampleCount)
            return false;
    }
    if (key == kTextKeySampleCount) {
        int32_t n = 0;
        if (m_nFormat == 1)
            GetInt(kTextKeyReadings, n);
        if (n <= 0) {
            const size_t keep = m_nCursor;
            SkipHeader();
            std::string line;
            n = 0;
            while (ReadLine(line))
                if (!line.empty())
                    ++n;
            m_nCursor = keep;
            // In version 2 the first of those lines is the column header row.
            if (m_nRowLayout == 2 && n > 0)
                --n;
        }
        // A sample takes at least one byte of the file.
        value = std::clamp<int32_t>(n, 0, int32_t(std::min<size_t>(INT32_MAX, m_text.size())));
        return true;
    }
    std::string text;
    if (!GetValue(key, text, index))
        return false;
    if (key == kTextKeyInterval)
        value = parseInterval(text);
    else
        value = clampInt(leadingInteger(text));
    return true;
}

bool CTextDataFile::GetDateTime(int key, double& date) const
{
    date = 0;
    std::string text;
    if (!GetValue(key, text))
        return false;
    if (!text.empty()) {
        double parsed = 0;
        if (ParseUserDateTime(text, parsed))
            date = parsed;
    }
    return true;
}

std::string CTextDataFile::GetListItem(int key, int item) const
{
    std::string value;
    if (!GetValue(key, value) || item < 0)
        return {};
    size_t pos = 0;
    for (int i = 0; i < item; ++i) {
        const size_t next = value.find(m_strSeparator, pos);
        if (next == std::string::npos)
            return {};
        pos = next + m_strSeparator.size();
    }
    const size_t end = value.find(m_strSeparator, pos);
    std::string text = value.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    if (text.size() > 1 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return text;
}

// --- Lines -----------------------------------------------------------------------------

bool CTextDataFile::ReadLine(std::string& line)
{
    line.clear();
    if (AtEnd())
        return false;
    size_t end = m_text.find('\n', m_nCursor);
    // The last line counts also without a line feed.
    if (end == std::string::npos)
        end = m_text.size();
    size_t b = m_nCursor, e = end;
    while (b < e && isBlank(m_text[b]))
        ++b;
    while (e > b && isBlank(m_text[e - 1]))
        --e;
    line.assign(m_text, b, e - b);
    m_strLine = line;
    m_nCursor = end + 1;
    return true;
}

void CTextDataFile::SkipHeader()
{
    m_nCursor = headerEnd();
}

size_t CTextDataFile::headerEnd() const
{
    if (m_nFormat != 1)
        return 0;
    size_t pos = 0;
    while (pos < m_text.size()) {
        size_t end = m_text.find('\n', pos);
        if (end == std::string::npos)
            end = m_text.size();
        size_t b = pos;
        while (b < end && isBlank(m_text[b]))
            ++b;
        const bool header = b >= end || m_text[b] == '\r' || m_text[b] == ':' || m_text[b] == '*' || m_text[b] == ';';
        if (!header)
            return pos;
        pos = end + 1;
    }
    return m_text.size();
}

size_t CTextDataFile::CountLinesAfterHeader() const
{
    const size_t start = headerEnd();
    if (start >= m_text.size())
        return 0;
    return size_t(std::count(m_text.begin() + std::ptrdiff_t(start), m_text.end(), '\n')) + 1;
}

bool CTextDataFile::GetField(const std::string& line, int index, std::string& text) const
{
    text.clear();
    size_t pos = 0;
    for (int i = 0; i <= index; ++i) {
        if (pos > line.size())
            return false;
        size_t end;
        if (pos < line.size() && line[pos] == '"') {
            // Only a separator right after a double quote ends a quoted field.
            end = line.find("\"" + m_strSeparator, pos + 1);
            end = end == std::string::npos ? line.size() : end + 1;
        } else {
            end = line.find(m_strSeparator, pos);
            if (end == std::string::npos)
                end = line.size();
        }
        if (i == index) {
            text = line.substr(pos, end - pos);
            if (!text.empty() && text.front() == '"') {
                text.erase(0, 1);
                if (!text.empty() && text.back() == '"')
                    text.pop_back();
            }
            return true;
        }
        if (end >= line.size())
            return false;
        pos = end + m_strSeparator.size();
    }
    return false;
}

bool CTextDataFile::ParseNumber(const std::string& s, size_t& pos, double& value) const
{
    size_t p = pos;
    bool negative = false;
    if (p < s.size() && s[p] == '-') {
        negative = true;
        ++p;
    }
    double v = 0;
    bool digits = false;
    while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
        v = v * 10 + (s[p++] - '0');
        digits = true;
    }
    if (s.compare(p, m_strDecimal.size(), m_strDecimal) == 0) {
        p += m_strDecimal.size();
        double scale = 0.1;
        while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
            v += (s[p++] - '0') * scale;
            scale /= 10;
            digits = true;
        }
    }
    if (!digits)
        return false;
    value = negative ? -v : v;
    pos = p;
    return true;
}

bool CTextDataFile::ParseRow(const std::string& line, ReadingWord* readings, int channels) const
{
    for (int c = 0; c < channels; ++c)
        readings[c] = kReadingNoValue;
    size_t pos = line.find(m_strQuotedSeparator);
    if (pos != std::string::npos) {
        pos += m_strQuotedSeparator.size();
    } else {
        pos = line.find(m_strSeparator);
        if (pos == std::string::npos)
            return true;  // no readings
        pos += m_strSeparator.size();
    }
    auto isNumberChar = [&](size_t p) {
        const char c = line[p];
        return (c >= '0' && c <= '9') || c == '-' || c == '*' || line.compare(p, m_strDecimal.size(), m_strDecimal) == 0;
    };
    auto skipToNumber = [&] {
        while (pos < line.size() && !isNumberChar(pos))
            ++pos;
    };
    skipToNumber();
    if (m_nRowLayout == 2) {
        double skipped;
        if (pos < line.size() && line[pos] == '*') {
            const size_t next = line.find(m_strSeparator, pos);
            pos = next == std::string::npos ? line.size() : next + m_strSeparator.size();
        } else if (!ParseNumber(line, pos, skipped)) {
            return true;
        }
        skipToNumber();
    }
    for (int c = 0; c < channels && pos < line.size(); ++c) {
        if (line[pos] == '*') {
            const size_t next = line.find(m_strSeparator, pos);
            pos = next == std::string::npos ? line.size() : next + m_strSeparator.size();
            skipToNumber();
            continue;
        }
        double v = 0;
        if (!ParseNumber(line, pos, v))
            break;  // no more numbers: the rest stays without a value
        switch (m_channelKinds.empty() ? int(kReadingKindTemperature) : GetChannelKind(c)) {
        case int(kReadingKindTemperature):
            readings[c] = v > -271.0 ? EncodeTemperature(v) : kReadingNoValue;
            break;
        case int(kReadingKindHumidity):
            readings[c] = v <= 0 ? kReadingUnderRange : v >= 100 ? kReadingOverRange : EncodeHumidity(v);
            break;
        case int(kReadingKindGloss):
            readings[c] = v >= 0 ? EncodeGloss(v) : kReadingNoValue;
            break;
        default: readings[c] = kReadingNoValue; break;
        }
        // Past the number's own characters, then to the next number.
        while (pos < line.size() && ((line[pos] >= '0' && line[pos] <= '9') || line[pos] == '-' ||
                                     line.compare(pos, m_strDecimal.size(), m_strDecimal) == 0))
            pos += line[pos] >= '0' && line[pos] <= '9' ? 1 : line[pos] == '-' ? 1 : m_strDecimal.size();
        skipToNumber();
    }
    return true;
}

// --- Events and triggers ---------------------------------------------------------------

bool CTextDataFile::ParseEvent(const std::string& value, CGraphEvents& event) const
{
    size_t pos = 0;
    auto quotedNumber = [&](double& out) {
        out = 0;
        if (pos >= value.size() || value[pos] != '"')
            return;
        ++pos;
        // Written with "%.1f": the locale's decimal separator, or a point.
        parseLooseDouble(value, pos, m_strDecimal, out);
        const size_t q = value.find('"', pos);
        pos = q == std::string::npos ? value.size() : q + 1;
        if (value.compare(pos, m_strSeparator.size(), m_strSeparator) == 0)
            pos += m_strSeparator.size();
    };
    double start = 0, end = 0;
    quotedNumber(start);
    quotedNumber(end);
    if (pos >= value.size() || value[pos] != '"')
        return false;
    ++pos;
    size_t close = value.find("\"" + m_strSeparator, pos);
    if (close == std::string::npos) {
        if (value.size() > pos && value.back() == '"')
            close = value.size() - 1;
        else
            return false;
    }
    std::string text = value.substr(pos, close - pos);
    pos = close + 1;
    long long numbers[3] = {0, 0, 0};
    for (long long& n : numbers) {
        if (value.compare(pos, m_strSeparator.size(), m_strSeparator) == 0)
            pos += m_strSeparator.size();
        if (pos >= value.size())
            return false;  // a line must hold text after the fifth field
        n = cInteger(value, pos);
    }
    event = CGraphEvents();
    event.m_Start = start;
    event.m_End = end;
    event.m_Text = std::move(text);
    event.m_Code = clampInt(numbers[0]);
    event.m_Probe = uint16_t(numbers[1]);
    event.m_ColourClass = clampInt(numbers[2]);
    event.m_Transient = 0;
    event.m_ShowLabel = event.m_ColourClass == 1;
    event.m_PenStyle = 2;
    event.m_PenWidth = 1;
    event.m_ShowMark = 1;
    return true;
}

bool CTextDataFile::ParseTrigger(const std::string& value, CLoggerTriggers& trigger) const
{
    size_t pos = 0;
    while (pos < value.size() && isBlank(value[pos]))
        ++pos;
    double level = 0;
    if (!parseLooseDouble(value, pos, m_strDecimal, level))
        return false;
    auto nextField = [&] {
        const size_t s = value.find(m_strSeparator, pos);
        if (s == std::string::npos)
            return false;
        pos = s + m_strSeparator.size();
        return true;
    };
    if (!nextField())
        return false;
    const long long rgb = cInteger(value, pos);
    if (!nextField())
        return false;
    const long long pen = cInteger(value, pos);
    std::string text;
    if (nextField()) {
        text = trimmed(value.substr(pos));
        if (!text.empty() && text.front() == '"') {
            text.erase(0, 1);
            if (!text.empty() && text.back() == '"')
                text.pop_back();
        }
    }
    trigger = CLoggerTriggers();
    trigger.m_Level = EncodeTemperature(level);
    const uint32_t c = uint32_t(rgb) & 0xFFFFFFu;
    trigger.m_Colour = ((c >> 16) & 0xFF) | (c & 0xFF00) | ((c & 0xFF) << 16);
    trigger.m_PenStyle = clampInt(pen);
    trigger.m_Text = std::move(text);
    trigger.m_ShowText = !trigger.m_Text.empty();
    trigger.m_PenWidth = 1;
    trigger.m_Transient = 0;
    return true;
}

// --- Asynchronous blocks ---------------------------------------------------------------

bool CTextDataFile::ReadAsynchBlock(int index, CProfileDocument& profile)
{
    const auto found = m_asynchStarts.find((long long)index + 1);
    if (found == m_asynchStarts.end())
        return false;
    const size_t pos = found->second;
    const size_t keep = m_nCursor;
    m_nCursor = pos;
    std::string line;
    ReadLine(line);  // the start line
    int probe = 0;
    int32_t lowest = INT32_MAX, highest = INT32_MIN;
    std::vector<AsynchSample> samples;
    bool stored = false;
    while (ReadLine(line)) {
        if (startsWith(line, ":asynchBlockStop")) {
            if (lowest == INT32_MAX)
                lowest = highest = 0;
            profile.GetAsynchBlocks().push_back(NewAsynchBlockOfData(
                uint16_t(probe), lowest, highest, uint16_t(samples.size()), samples.data()));
            stored = true;
            break;
        }
        if (startsWith(line, "*Probe:")) {
            probe = std::clamp<int>(int(leadingInteger(line, 7)) - 1, 0, 0xFFFF);
            continue;
        }
        if (line.empty())
            continue;
        const std::string data = line.substr(1);
        std::string when, ms, reading;
        if (!GetField(data, 0, when) || trimmed(when).empty())
            continue;
        GetField(data, 1, ms);
        GetField(data, 2, reading);
        double date = 0;
        if (!ParseUserDateTime(trimmed(when), date))
            continue;
        double celsius = 0;
        size_t p = 0;
        const std::string r = trimmed(reading);
        const ReadingWord word = ParseNumber(r, p, celsius) ? EncodeTemperature(celsius) : kReadingNoValue;
        AsynchSample s;
        s.time = int64_t(profile.GetSecondsSinceStart(date)) * 1000 + leadingInteger(ms);
        s.reading = word;
        const int32_t sample = profile.GetSampleAtDateTime(date);
        lowest = std::min(lowest, sample);
        highest = std::max(highest, sample);
        samples.push_back(s);
        if (int(samples.size()) > kMaxAsynchSamples)
            break;  // too long: dropped
    }
    m_nCursor = keep;
    return stored;
}

// --- Reading a profile -----------------------------------------------------------------

namespace {

bool readRows(CTextDataFile& file, CProfileDocument& profile, bool columnHeader, bool namesFromList)
{
    int32_t samples = 0;
    file.GetInt(kTextKeySampleCount, samples);
    if (samples <= 0)
        return false;
    const int probes = profile.GetProbeCount();
    // A sample needs a line of the file, and the readings of all probes stay
    // within a small multiple of the file's size: a count in the header sizes
    // no allocation the file cannot back.
    samples = int32_t(std::min<size_t>(size_t(samples), file.CountLinesAfterHeader()));
    samples = int32_t(std::min<size_t>(size_t(samples), 64 * std::max<size_t>(file.GetTextSize(), 1) /
                                                            size_t(std::max(probes, 1))));
    if (samples <= 0)
        return false;
    profile.SetSampleCount(samples);
    file.SkipHeader();
    std::string line;
    CProbeDocument* layout = profile.GetProbeDocument();
    if (columnHeader) {
        file.ReadLine(line);
        for (int i = 0; i < probes && layout; ++i) {
            std::string name;
            if (file.GetField(line, i + 2, name))
                layout->SetProbeName(i, name);
        }
    } else if (namesFromList && layout) {
        for (int i = 0; i < probes; ++i) {
            const std::string name = file.GetListItem(kTextKeyProbeNames, i);
            if (!name.empty())
                layout->SetProbeName(i, name);
        }
    }
    std::vector<ReadingWord*> buffers(size_t(probes), nullptr);
    bool all = true;
    for (int p = 0; p < probes; ++p)
        if (!profile.AllocateProbe(p, buffers[size_t(p)])) {
            all = false;
            break;
        }
    if (all) {
        std::vector<ReadingWord> row(size_t(std::max(probes, 1)));
        int32_t s = 0;
        while (s < samples && file.ReadLine(line)) {
            if (line.empty())
                continue;
            file.ParseRow(line, row.data(), probes);
            for (int p = 0; p < probes; ++p)
                buffers[size_t(p)][s] = row[size_t(p)];
            ++s;
        }
        for (; s < samples; ++s)
            for (int p = 0; p < probes; ++p)
                buffers[size_t(p)][s] = kReadingNoValue;
    }
    for (int p = 0; p < probes; ++p)
        if (buffers[size_t(p)])
            profile.FreeProbe(p, buffers[size_t(p)], all);
    return all;
}

void readCommonHeader(CTextDataFile& file, CProfileDocument& profile)
{
    int32_t interval = 0;
    file.GetInt(kTextKeyInterval, interval);
    profile.SetSampleInterval(std::max(interval, 0));
    double date = 0;
    if (file.GetDateTime(kTextKeyDownloadDate, date))
        profile.SetDateTime(ZLM_DOWNLOAD_DATE_TIME, date);
    if (file.GetDateTime(kTextKeyStartRunDate, date))
        profile.SetDateTime(ZLM_START_RUN_DATE_TIME, date);
    std::string text;
    if (interval > 0 && file.GetValue(kTextKeyOvenStart, text) && !text.empty()) {
        // Minutes and seconds since the start of the run.
        const double seconds = parseMinutesSeconds(text);
        profile.SetOvenStartSample(int32_t(std::clamp(seconds * 1000.0 / interval, 0.0, double(INT32_MAX))));
    }
    if (file.GetValue(kTextKeyOperator, text))
        profile.SetInfoText(ZLM_OPERATOR_NAME, text);
    int32_t channels = 0;
    file.GetInt(kTextKeyChannels, channels);
    profile.SetProbeCount(std::clamp(channels, 0, file.GetChannelCount()));
}

bool readVersion2(CTextDataFile& file, CProfileDocument& profile)
{
    file.SetRowLayout(2);
    readCommonHeader(file, profile);
    std::string type;
    file.GetValue(kTextKeyFileType, type);
    if (type.find("Dew Point") != std::string::npos) {
        profile.SetInfo(ZLM_LOGGER_KIND, 1);
        if (CProbeDocument* layout = profile.GetProbeDocument()) {
            layout->SetAirTemperatureChannel(1, true);
            for (int i = 0; i < profile.GetProbeCount(); ++i)
                layout->SetChannelKind(i, file.GetChannelKind(i));
        }
    } else {
        profile.SetInfo(ZLM_LOGGER_KIND, 0);
    }
    // Counts of lines are bounded by the lines the file can hold.
    int32_t count = 0;
    file.GetInt(kTextKeyEvents, count);
    count = std::min(count, file.GetHeaderKeyCount());
    std::string value;
    for (int32_t n = 1; n <= count; ++n) {
        if (!file.GetValue(kTextKeyEvent, value, n))
            continue;
        CGraphEvents event;
        if (file.ParseEvent(value, event))
            profile.GetEvents().push_back(std::move(event));
    }
    file.GetInt(kTextKeyTriggers, count);
    count = std::min(count, file.GetHeaderKeyCount());
    for (int32_t n = 1; n <= count; ++n) {
        if (!file.GetValue(kTextKeyTrigger, value, n))
            continue;
        CLoggerTriggers trigger;
        if (file.ParseTrigger(value, trigger))
            profile.GetTriggers().push_back(std::move(trigger));
    }
    file.GetInt(kTextKeyAsynchBlocks, count);
    count = std::min(count, file.GetAsynchBlockCount());
    for (int32_t i = 0; i < count; ++i)
        file.ReadAsynchBlock(i, profile);
    profile.SetInfo(ZLM_METHOD_OF_FILE_CREATION, file.GetFormat() == 1 ? 3 : 2);
    profile.SetInfo(ZLM_AUTOGENERATE_RESULTS_FROM_PAINT_TYPE, 1);
    return readRows(file, profile, true, false);
}

bool readVersion1(CTextDataFile& file, CProfileDocument& profile)
{
    file.SetRowLayout(0);
    readCommonHeader(file, profile);
    profile.SetInfo(ZLM_METHOD_OF_FILE_CREATION, file.GetFormat() == 1 ? 3 : 2);
    profile.SetInfo(ZLM_AUTOGENERATE_RESULTS_FROM_PAINT_TYPE, 1);
    return readRows(file, profile, false, file.GetFormat() == 1);
}

bool importLoaded(CTextDataFile& file, CProfileDocument& profile)
{
    int32_t version = 1;
    if (!file.GetInt(kTextKeyVersion, version))
        version = 1;
    return version == 2 ? readVersion2(file, profile) : readVersion1(file, profile);
}

}  // namespace

bool ImportTextProfile(const std::string& path, CProfileDocument& profile)
{
    CTextDataFile file;
    if (!file.Load(path))
        return false;
    return importLoaded(file, profile);
}

bool ImportTextProfileFromBytes(const std::string& path, const std::string& bytes, CProfileDocument& profile)
{
    CTextDataFile file;
    if (!file.LoadText(path, bytes))
        return false;
    return importLoaded(file, profile);
}

int GetTextFileTitle(const std::string& path, std::string& title)
{
    CTextDataFile file;
    file.Load(path);
    if (file.GetStatus() == CTextDataFile::kLoaded)
        file.GetValue(kTextKeyTitle, title);
    return file.GetStatus();
}

bool ImportExchangeFile(const std::string& path, CProfileDocument& profile, std::string& error)
{
    error.clear();
    CTextDataFile file;
    if (!file.Load(path)) {
        switch (file.GetStatus()) {
        case CTextDataFile::kOutOfMemory: error = "out of memory reading " + path; break;
        case CTextDataFile::kReadFailed: error = "could not read " + path; break;
        default: error = "could not open " + path; break;
        }
        return false;
    }
    if (!importLoaded(file, profile)) {
        error = "no readings in " + path;
        return false;
    }
    return true;
}

// --- Writing ---------------------------------------------------------------------------

bool CreateFolderPath(const std::string& folder)
{
    std::error_code ec;
    if (folder.empty())
        return false;
    if (fs::is_directory(folder, ec))
        return true;
    fs::create_directories(folder, ec);
    return fs::is_directory(folder, ec);
}

namespace {

// "%.1f" with the locale's decimal separator.
std::string oneDecimalLocal(double v, const std::string& decimal)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    std::string text = buf;
    if (const size_t p = text.find('.'); p != std::string::npos && decimal != ".")
        text.replace(p, 1, decimal);
    return text;
}

// A quoted text: a double quote inside would end the field early, so it
// becomes a single quote.
std::string quoted(std::string text)
{
    std::replace(text.begin(), text.end(), '"', '\'');
    return "\"" + text + "\"";
}

}  // namespace

bool WriteProfileCsv(CProfileDocument& profile, const std::string& path)
{
    const std::string sep = ExchangeListSeparator();
    const std::string dec = GetUnitText(1).empty() ? std::string(".") : GetUnitText(1);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(out, &std::fclose);
    std::string buf;
    buf.reserve(1 << 20);
    bool ok = true;
    auto flush = [&](bool force) {
        if (buf.size() < (1u << 20) && !force)
            return;
        const std::string bytes = utf8ToCp1252(buf);
        if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size())
            ok = false;
        buf.clear();
    };
    auto line = [&](const std::string& text) {
        buf += text;
        buf += "\r\n";
        flush(false);
    };

    const int probes = profile.GetProbeCount();
    const int32_t samples = profile.GetSampleCount();
    const int32_t interval = profile.GetSampleInterval();
    const int32_t ovenStart = profile.GetOvenStartSample();
    line(":version=2");
    line(":units Temperature=Centegrade");
    line(":units Time=mm:ss:hh");
    {
        const int64_t h = std::max<int32_t>(interval, 0) / 10;
        char t[64];
        std::snprintf(t, sizeof t, ":interval=%lld:%02lld.%02lld", (long long)(h / 6000), (long long)(h / 100 % 60),
                      (long long)(h % 100));
        line(t);
    }
    line(":number of channels=" + std::to_string(probes));
    std::string text;
    // Times count from the oven start: the run's start lies ovenStart samples before.
    profile.FormatSampleTime(-int64_t(ovenStart) * interval / 10, 2, 0, text);
    line(":start run date=" + text);
    line(":number of readings=" + std::to_string(samples));
    if (profile.GetInfo(ZLM_LOGGER_KIND) == 1)
        line(":file type=\"Dew Point\"");
    {
        std::string types;
        int temperatures = 0;
        for (int p = 0; p < probes; ++p) {
            if (p)
                types += sep;
            if (profile.ProbeHasReadingKind(p, kReadingKindTemperature)) {
                types += "T";
                ++temperatures;
            } else if (profile.ProbeHasReadingKind(p, kReadingKindHumidity)) {
                types += "H";
            } else if (profile.ProbeHasReadingKind(p, kReadingKindGloss)) {
                types += "G";
            } else if (profile.ProbeHasReadingKind(p, kReadingKindP)) {
                types += "P";
            }
        }
        if (temperatures < probes)
            line(":probe types=" + types);
    }
    const auto& triggers = profile.GetTriggers();
    for (size_t i = 0; i < triggers.size(); ++i) {
        const auto& t = triggers[i];
        const uint32_t c = t.m_Colour;
        char colour[16];
        std::snprintf(colour, sizeof colour, "0x%02x%02x%02x", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        line(":trigger" + std::to_string(i + 1) + "=" + oneDecimalLocal(DecodeTemperature(t.m_Level), dec) + sep + colour +
             sep + std::to_string(t.m_PenStyle) + sep + quoted(t.m_Text));
    }
    line(":triggers=" + std::to_string(triggers.size()));
    const auto& events = profile.GetEvents();
    size_t written = 0;
    for (const auto& e : events) {
        line(":event" + std::to_string(++written) + "=" + quoted(oneDecimalLocal(e.m_Start, dec)) + sep +
             quoted(oneDecimalLocal(e.m_End, dec)) + sep + quoted(e.m_Text) + sep + std::to_string(e.m_Code) + sep +
             std::to_string(e.m_Probe) + sep + std::to_string(e.m_ColourClass));
    }
    line(":events=" + std::to_string(written));
    {
        std::string header = quoted("Absolute Time") + sep + quoted("Relative Time");
        for (int p = 0; p < probes; ++p) {
            std::string name;  // empty without a probe layout
            profile.GetProbeName(p, name);
            header += sep + quoted(name);
        }
        line(header);
    }
    CSampleReader reader(profile);
    reader.LoadAllProbes();
    std::string reading;
    for (int32_t s = 0; s < samples; ++s) {
        const int64_t ms = int64_t(s) * interval;
        profile.FormatSampleTime((ms - int64_t(ovenStart) * interval) / 10, 2, 0, text);
        if (text.empty())
            text = "??";
        const int64_t tenths = (ms + 50) / 100;
        buf += quoted(text);
        buf += sep;
        buf += "\"" + std::to_string(tenths / 10) + dec + char('0' + tenths % 10) + "\"";
        for (int p = 0; p < probes; ++p) {
            FormatReading(reader.GetProbeReading(p, s), reading, 0);
            buf += sep;
            buf += reading;
        }
        buf += "\r\n";
        flush(false);
        if (!ok)
            break;
    }
    reader.ReleaseAllProbes();
    flush(true);
    if (std::fflush(out) != 0)
        ok = false;
    return ok;
}

int ExportProfileCsv(const std::string& profilePath, std::string& writtenPath)
{
    std::string folder;
    GetFolderSetting(11, folder);
    CreateFolderPath(folder);
    const std::string name = SafePathComponent(fs::path(profilePath).stem().string());
    writtenPath = (fs::path(folder) / (name + ".csv")).string();
    CProfileDocument profile;
    if (!profile.Open(profilePath, kDocProfile))
        return -1;
    return WriteProfileCsv(profile, writtenPath) ? 0 : -2;
}
