#include "data/exchange.h"

#include "data/documenttype.h"
#include "data/exchangenumbers.h"
#include "data/importcommon.h"
#include "data/librarypath.h"
#include "data/probedocument.h"
#include "data/profiledocument.h"
#include "data/resultevents.h"
#include "data/samplereader.h"
#include "data/widepass.h"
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
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qrv;
namespace fs = std::filesystem;

std::string ExchangeListSeparator()
{
    // Where the decimal separator is a comma, lists are separated by
    // semicolons, as spreadsheets of those locales expect.
    return GetLocaleUnitText(1) == "," ? ";" : ",";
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

// Why a file could not be read, or that it was.
enum class ReadOutcome {
    Imported,
    NotOpened,
    NotRegular,
    OutOfMemory,
    ReadFailed,
    NoHeader,
    NoReadings,
    NegativeCount,
    ChannelsNotInRows,
    TooManyChannels,
    ZeroByte,
};

// Bytes of an exchange file in pieces, from the file or from memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to n bytes into `to`: the count, 0 at the end, -1 when reading failed.
    virtual long Read(char* to, size_t n) = 0;
    // The size of the whole text in bytes.
    virtual uint64_t Size() const = 0;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : m_bytes(bytes) {}
    long Read(char* to, size_t n) override
    {
        n = std::min(n, m_bytes.size() - m_pos);
        std::memcpy(to, m_bytes.data() + m_pos, n);
        m_pos += n;
        return long(n);
    }
    uint64_t Size() const override { return m_bytes.size(); }

private:
    std::string_view m_bytes;
    size_t m_pos = 0;
};

class FileSource final : public ByteSource {
public:
    ~FileSource() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Only a regular file is read: a named pipe, a device or a folder is
    // refused before anything is read from it (opening does not wait for a
    // pipe's writer).
    ReadOutcome Open(const std::string& path)
    {
        m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0)
            return ReadOutcome::NotOpened;
        struct stat st {};
        if (::fstat(m_fd, &st) != 0)
            return ReadOutcome::NotOpened;
        if (!S_ISREG(st.st_mode))
            return ReadOutcome::NotRegular;
        const int flags = ::fcntl(m_fd, F_GETFL);
        if (flags != -1)
            ::fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK);
        ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        m_size = uint64_t(st.st_size);
        return ReadOutcome::Imported;
    }
    long Read(char* to, size_t n) override
    {
        for (;;) {
            const ssize_t got = ::read(m_fd, to, n);
            if (got >= 0 || errno != EINTR)
                return long(got);
        }
    }
    uint64_t Size() const override { return m_size; }

private:
    int m_fd = -1;
    uint64_t m_size = 0;
};

// The reading of a number in a channel of a kind: temperatures above -271,
// humidities between 0 and 100 (under or over range outside), gloss from 0.
ReadingWord channelReading(int kind, double v)
{
    switch (kind) {
    case int(kReadingKindTemperature): return v > -271.0 ? EncodeTemperature(v) : kReadingNoValue;
    case int(kReadingKindHumidity):
        return v <= 0 ? kReadingUnderRange : v >= 100 ? kReadingOverRange : EncodeHumidity(v);
    case int(kReadingKindGloss): return v >= 0 ? EncodeGloss(v) : kReadingNoValue;
    default: return kReadingNoValue;
    }
}

// Fields from `at` on that are each one temperature number as
// ParseTemperatureWord reads it, ended by the separator or the line's end:
// their words into readings[0..count). Returns how many, and moves `at`
// to the start of the field after them (past the line at its end). The
// first field starts eight bytes or more into the line.
[[gnu::noinline]] int readTemperatureFields(const char* text, size_t n, size_t& at,
                                            qrv::exchange::CharFinder& separators, char decimal,
                                            ReadingWord* readings, int count)
{
    qrv::exchange::CharFinder finder = separators;
    size_t a = at;
    ReadingWord* out = readings;
    ReadingWord* const last = readings + count;
    for (size_t next = finder.Next(a); out < last; next = finder.After()) {
        if (next - a - 1 > 7 || !qrv::exchange::ParseTemperatureField(text + next, next - a, decimal, *out))
            break;
        a = next + 1;
        ++out;
        if (a >= n)
            break;
    }
    separators = finder;
    at = a;
    return int(out - readings);
}

// Text of a key with an index.
std::string numberedKey(const char* key, int index) { return std::string(key) + std::to_string(index); }

}  // namespace

// --- Loading ---------------------------------------------------------------------------

CTextDataFile::CTextDataFile()
{
    m_strSeparator = ExchangeListSeparator().substr(0, 4);
    m_strQuotedSeparator = "\"" + m_strSeparator + "\"";
    m_strDecimal = GetLocaleUnitText(1);
    if (m_strDecimal.empty())
        m_strDecimal = ".";
}

bool CTextDataFile::Load(const std::string& path)
{
    m_nStatus = kNotOpened;
    FileSource source;
    if (source.Open(path) != ReadOutcome::Imported)
        return false;
    std::string bytes;
    try {
        bytes.resize(size_t(source.Size()));
    } catch (const std::exception&) {
        m_nStatus = kOutOfMemory;
        return false;
    }
    size_t got = 0;
    while (got < bytes.size()) {
        const long n = source.Read(bytes.data() + got, bytes.size() - got);
        if (n <= 0)
            break;
        got += size_t(n);
    }
    if (got < bytes.size()) {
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
    // The text may be the header alone (the rows are read as they come): the
    // channels are bounded by what a profile holds, not by the text's length.
    channels = std::clamp<int32_t>(channels, 0, CProbeDocument::kMaxProbes);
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
    m_bAllTemperatures = std::all_of(m_channelKinds.begin(), m_channelKinds.end(),
                                     [](int k) { return k == int(kReadingKindTemperature); });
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

bool CTextDataFile::ParseNumber(std::string_view s, size_t& pos, double& value) const
{
    return qrv::exchange::ParseDecimal(s, pos, m_strDecimal, value);
}

bool CTextDataFile::ParseRow(std::string_view line, ReadingWord* readings, int channels) const
{
    std::fill_n(readings, std::max(channels, 0), kReadingNoValue);
    const size_t n = line.size();
    const char* const text = line.data();
    const bool oneCharSeparator = m_strSeparator.size() == 1;
    const char sep = m_strSeparator[0];
    qrv::exchange::CharFinder separators(text, n, oneCharSeparator ? sep : '\0');
    size_t pos = std::string_view::npos;
    if (oneCharSeparator) {
        // The first separator between double quotes, else the first separator.
        size_t first = separators.Next(0), at = first;
        while (at < n && !(at > 0 && text[at - 1] == '"' && at + 1 < n && text[at + 1] == '"'))
            at = separators.Next(at + 1);
        pos = at < n ? at + 2 : first < n ? first + 1 : pos;
    } else if (pos = line.find(m_strQuotedSeparator); pos != std::string_view::npos) {
        pos += m_strQuotedSeparator.size();
    } else if (pos = line.find(m_strSeparator); pos != std::string_view::npos) {
        pos += m_strSeparator.size();
    }
    if (pos == std::string_view::npos)
        return true;  // no readings
    const std::string_view dec = m_strDecimal;
    const char dec0 = dec[0];
    const bool allTemperatures = dec.size() == 1 && m_bAllTemperatures;
    auto isDecimalAt = [&](size_t p) { return line[p] == dec0 && (dec.size() == 1 || line.substr(p, dec.size()) == dec); };
    auto isNumberChar = [&](size_t p) {
        const char c = line[p];
        return (c >= '0' && c <= '9') || c == '-' || c == '*' || isDecimalAt(p);
    };
    auto skipToNumber = [&]() __attribute__((always_inline)) {
        while (pos < line.size() && !isNumberChar(pos))
            ++pos;
    };
    auto skipField = [&] {
        const size_t next = line.find(m_strSeparator, pos);
        pos = next == std::string_view::npos ? line.size() : next + m_strSeparator.size();
    };
    skipToNumber();
    if (m_nRowLayout == 2) {
        // The relative time: passed over as a number is read, without its value.
        if (pos < line.size() && line[pos] == '*') {
            skipField();
        } else {
            size_t p = pos + (pos < line.size() && line[pos] == '-');
            const size_t wholeBegin = p;
            while (p < line.size() && uint32_t(line[p] - '0') < 10)
                ++p;
            size_t digits = p - wholeBegin;
            if (p < line.size() && isDecimalAt(p)) {
                const size_t fractionBegin = p += dec.size();
                while (p < line.size() && uint32_t(line[p] - '0') < 10)
                    ++p;
                digits += p - fractionBegin;
            }
            if (digits == 0)
                return true;
            pos = p;
        }
        skipToNumber();
    }
    if (allTemperatures && oneCharSeparator) {
        // Temperatures only, with one-character separators: the same walk
        // over the characters, without the general steps.
        auto numberChar = [&](char ch) { return uint32_t(ch - '0') < 10 || ch == '-' || ch == '*' || ch == dec0; };
        // Numbers of a few characters between separators are read eight
        // bytes at a time, the separators found apart from the digits.
        const bool plainChars = static_cast<unsigned char>(dec0) < 0x80 && uint32_t(dec0 - '0') >= 10 &&
                                dec0 != '-' && dec0 != '*' && !numberChar(sep);
        for (int c = 0; c < channels && pos < n; ++c) {
            if (plainChars && pos >= 8) {
                size_t at = pos;
                const int read = readTemperatureFields(text, n, at, separators, dec0, readings + c, channels - c);
                c += read;
                if (c == channels || at >= n)
                    return true;
                if (read) {
                    pos = at;
                    while (pos < n && !numberChar(text[pos]))
                        ++pos;
                    if (pos >= n)
                        break;
                }
            }
            if (text[pos] == '*') {
                const size_t next = line.find(sep, pos);
                pos = next == std::string_view::npos ? n : next + 1;
            } else {
                if (!qrv::exchange::ParseTemperatureWord(line, pos, dec0, readings[c])) {
                    double v = 0;
                    if (!ParseNumber(line, pos, v))
                        break;  // no more numbers: the rest stays without a value
                    readings[c] = channelReading(int(kReadingKindTemperature), v);
                }
                while (pos < n && (uint32_t(text[pos] - '0') < 10 || text[pos] == '-' || text[pos] == dec0))
                    ++pos;
            }
            while (pos < n && !numberChar(text[pos]))
                ++pos;
        }
        return true;
    }
    for (int c = 0; c < channels && pos < line.size(); ++c) {
        if (line[pos] == '*') {
            skipField();
            skipToNumber();
            continue;
        }
        const int kind = m_channelKinds.empty() ? int(kReadingKindTemperature) : GetChannelKind(c);
        const bool fast = kind == int(kReadingKindTemperature) && dec.size() == 1 &&
                          qrv::exchange::ParseTemperatureWord(line, pos, dec0, readings[c]);
        if (!fast) {
            double v = 0;
            if (!ParseNumber(line, pos, v))
                break;  // no more numbers: the rest stays without a value
            readings[c] = channelReading(kind, v);
        }
        // Past the number's own characters, then to the next number.
        while (pos < line.size()) {
            const char ch = line[pos];
            if ((ch >= '0' && ch <= '9') || ch == '-')
                ++pos;
            else if (isDecimalAt(pos))
                pos += dec.size();
            else
                break;
        }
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

// The text of an exchange file read once, front to back: the header whole,
// then the lines after it one at a time. A zero byte ends the text; the line
// it stands in is kept, for the import to refuse the file.
class TextStream {
public:
    explicit TextStream(ByteSource& source) : m_source(source) {}

    // The header of a ".csv" file: its lines up to the first line that is
    // not empty and begins with none of ":", "*" and ";". A plain table has none.
    bool ReadHeader(bool csv, std::string& header)
    {
        header.clear();
        if (!csv)
            return !m_failed;
        size_t pos = m_begin;
        for (;;) {
            const char* base = m_buffer.get();
            const void* lf = pos < m_end ? std::memchr(base + pos, '\n', m_end - pos) : nullptr;
            size_t b = pos;
            const size_t known = lf ? size_t(static_cast<const char*>(lf) - base) : m_end;
            while (b < known && isBlank(base[b]))
                ++b;
            if (b < known && base[b] != ':' && base[b] != '*' && base[b] != ';')
                break;  // the first line after the header
            if (!lf) {
                const size_t offset = pos - m_begin;
                if (m_eof || !fill()) {
                    pos = m_end;
                    break;
                }
                pos = m_begin + offset;  // the buffer may have moved
                continue;  // the line goes on in the next piece
            }
            pos = known + 1;
            ++m_lineFeeds;
        }
        header.assign(m_buffer.get() + m_begin, pos - m_begin);
        m_begin = pos;
        m_afterHeader = m_begin < m_end || fillOnce();
        return !m_failed;
    }

    // The next line after the header, blanks, tabs and carriage returns
    // trimmed; false at the end of the text. A last line without a line feed counts.
    bool NextLine(std::string_view& line)
    {
        for (;;) {
            const char* base = m_buffer.get();
            if (const void* lf = m_begin < m_end ? std::memchr(base + m_begin, '\n', m_end - m_begin) : nullptr) {
                const size_t end = size_t(static_cast<const char*>(lf) - base);
                line = trimmedView(base + m_begin, end - m_begin);
                m_begin = end + 1;
                ++m_lineFeeds;
                ++m_rowLineFeeds;
                return true;
            }
            if (!m_eof && fill())
                continue;
            if (m_begin >= m_end)
                return false;
            line = trimmedView(base + m_begin, m_end - m_begin);
            m_begin = m_end;
            return true;
        }
    }

    // All of the text has been read.
    bool AtEnd() const { return m_eof && m_begin >= m_end; }
    bool Failed() const { return m_failed; }
    bool OutOfMemory() const { return m_outOfMemory; }
    // Lines of the text after the header as far as it has been read: its
    // line feeds and one more, none when nothing follows the header.
    uint64_t LinesAfterHeader() const { return m_afterHeader ? m_rowLineFeeds + 1 : 0; }
    // The line (from 1) of a zero byte met in the text; 0 when none was met.
    uint64_t ZeroByteLine() const { return m_zeroLine; }
    // Bytes of the text taken so far (header and lines).
    uint64_t BytesTaken() const { return m_dropped + m_begin; }

private:
    static std::string_view trimmedView(const char* p, size_t n)
    {
        size_t b = 0, e = n;
        while (b < e && isBlank(p[b]))
            ++b;
        while (e > b && isBlank(p[e - 1]))
            --e;
        return std::string_view(p + b, e - b);
    }

    // More of the text after what the buffer holds; false at its end.
    bool fill()
    {
        if (m_eof)
            return false;
        if (m_begin > 0) {
            m_dropped += m_begin;
            std::memmove(m_buffer.get(), m_buffer.get() + m_begin, m_end - m_begin);
            m_end -= m_begin;
            m_begin = 0;
        }
        if (m_size - m_end < kPiece / 2) {
            // A line longer than what the buffer holds: a larger one.
            const size_t size = std::max(m_size * 2, m_end + kPiece);
            LargeArray<char> larger = AllocateLargeArray<char>(size);
            if (!larger) {
                m_failed = m_outOfMemory = true;
                m_eof = true;
                return false;
            }
            if (m_end)
                std::memcpy(larger.get(), m_buffer.get(), m_end);
            m_buffer = std::move(larger);
            m_size = size;
        }
        const long got = m_source.Read(m_buffer.get() + m_end, m_size - m_end);
        if (got <= 0) {
            m_failed = got < 0;
            m_eof = true;
            return false;
        }
        const char* from = m_buffer.get() + m_end;
        if (const void* zero = std::memchr(from, 0, size_t(got))) {
            m_end += size_t(static_cast<const char*>(zero) - from);
            m_eof = true;
            m_zeroLine = m_lineFeeds + 1 +
                         uint64_t(std::count(m_buffer.get() + m_begin, m_buffer.get() + m_end, '\n'));
            return true;
        }
        m_end += size_t(got);
        return true;
    }
    bool fillOnce() { return fill() && m_begin < m_end; }

    static constexpr size_t kPiece = 1 << 20;

    ByteSource& m_source;
    LargeArray<char> m_buffer;
    size_t m_size = 0;
    size_t m_begin = 0, m_end = 0;
    bool m_eof = false;
    bool m_failed = false;
    bool m_outOfMemory = false;
    bool m_afterHeader = false;
    uint64_t m_lineFeeds = 0;     // taken so far, header included
    uint64_t m_rowLineFeeds = 0;  // taken after the header
    uint64_t m_zeroLine = 0;
    uint64_t m_dropped = 0;  // bytes moved out of the buffer's front
};

// Readings as rows are read: one column per probe, all of them in one
// block of memory (probe p's column at p x capacity), grown as rows come.
// Rows are parsed into a small table that stays in the cache and go to the
// columns a few hundred at a time.
class ProbeColumns {
public:
    static constexpr int32_t kStaged = 256;

    // `expected`: the rows the file is likely to hold (0: not known yet).
    ProbeColumns(int probes, int64_t expected)
        : m_probes(size_t(std::max(probes, 1))), m_stage(size_t(kStaged) * m_probes),
          m_expected(size_t(std::max<int64_t>(expected, kStaged)))
    {
    }
    // The rows expected, once the first rows have shown how long a row is:
    // the columns are then made that long at once, not grown by copying.
    void Expect(int64_t rows)
    {
        if (rows > int64_t(m_expected))
            m_expected = size_t(rows);
    }
    // The next row's readings, one per probe, to be filled and then kept with Keep.
    ReadingWord* Row() { return m_stage.data() + size_t(m_staged) * m_probes; }
    // False without the memory.
    bool Keep()
    {
        ++m_staged;
        return m_staged < kStaged || Flush();
    }
    // The staged rows into the columns.
    bool Flush()
    {
        if (m_staged == 0)
            return true;
        if (!reserve(size_t(m_rows) + size_t(m_staged)))
            return false;
        for (size_t p = 0; p < m_probes; ++p) {
            ReadingWord* to = m_columns.get() + p * m_capacity + size_t(m_rows);
            for (size_t r = 0; r < size_t(m_staged); ++r)
                to[r] = m_stage[r * m_probes + p];
        }
        m_rows += m_staged;
        m_staged = 0;
        return true;
    }
    int32_t Rows() const { return m_rows + m_staged; }
    // Every probe's readings of `samples` samples (after Flush), no value
    // past the rows read; false without the memory.
    bool Complete(int32_t samples)
    {
        if (!reserve(size_t(samples)))
            return false;
        for (size_t p = 0; p < m_probes; ++p) {
            ReadingWord* column = m_columns.get() + p * m_capacity;
            std::fill(column + std::min(m_rows, samples), column + samples, kReadingNoValue);
        }
        return true;
    }
    // Probe p's column (after Complete).
    const ReadingWord* Column(size_t p) const { return m_columns.get() + p * m_capacity; }
    size_t Capacity() const { return m_capacity; }
    size_t AllocatedBytes() const { return m_columns.get_deleter().bytes; }
    // The block of all columns, given away: the columns stay where they are.
    std::shared_ptr<const ReadingWord> Release()
    {
        GiveLargeArray give = m_columns.get_deleter();
        return std::shared_ptr<const ReadingWord>(m_columns.release(), give);
    }

private:
    bool reserve(size_t rows)
    {
        if (rows <= m_capacity)
            return true;
        const size_t capacity = std::max({rows, 2 * m_capacity, m_expected});
        if (capacity > SIZE_MAX / sizeof(ReadingWord) / m_probes)
            return false;
        LargeArray<ReadingWord> larger = AllocateLargeArray<ReadingWord>(capacity * m_probes);
        if (!larger)
            return false;
        for (size_t p = 0; p < m_probes && m_rows; ++p)
            std::memcpy(larger.get() + p * capacity, m_columns.get() + p * m_capacity,
                        size_t(m_rows) * sizeof(ReadingWord));
        m_columns = std::move(larger);
        m_capacity = capacity;
        return true;
    }

    size_t m_probes;
    std::vector<ReadingWord> m_stage;
    int32_t m_staged = 0;
    int32_t m_rows = 0;
    LargeArray<ReadingWord> m_columns{nullptr, GiveLargeArray{0}};
    size_t m_capacity = 0;
    size_t m_expected;
};

// Stores the rows as the probes' readings of a profile of `samples` samples;
// samples without a row have no value. False without the memory.
bool storeReadings(CProfileDocument& profile, ProbeColumns& rows, int32_t samples)
{
    const int probes = profile.GetProbeCount();
    profile.SetSampleCount(samples);
    if (!rows.Complete(samples))
        return false;
    // As many words as a buffer of the profile holds: each probe's readings
    // are stored as they are.
    bool plain = profile.GetSampleCapacity() == samples;
    for (int p = 0; p < probes && plain; ++p)
        plain = !profile.IsComputedProbe(p) && !profile.HasLiveBuffer(p);
    if (plain) {
        const int bytes = int(std::min<int64_t>(int64_t(samples) * 4, INT32_MAX / 4 * 4));
        // The readings blocks keep the columns where they are, unless the
        // memory of the columns is much larger than the readings (a small
        // file, rows expected that never came): then each probe's readings
        // are copied, and the columns' memory given back.
        const size_t used = size_t(samples) * size_t(probes) * sizeof(ReadingWord);
        if (rows.AllocatedBytes() - used <= used / 8) {
            const std::shared_ptr<const ReadingWord> all = rows.Release();
            for (int p = 0; p < probes; ++p) {
                const auto* column = reinterpret_cast<const uint8_t*>(all.get() + size_t(p) * rows.Capacity());
                profile.AdoptStructValue(18, p, std::shared_ptr<const uint8_t>(all, column), bytes);
            }
            return true;
        }
        for (int p = 0; p < probes; ++p)
            profile.SetStructValue(18, p, rows.Column(size_t(p)), bytes);
        return true;
    }
    std::vector<ReadingWord*> buffers(size_t(probes), nullptr);
    bool all = true;
    for (int p = 0; p < probes && all; ++p)
        all = profile.AllocateProbe(p, buffers[size_t(p)]);
    for (int p = 0; p < probes && all; ++p) {
        const ReadingWord* column = rows.Column(size_t(p));
        std::copy(column, column + samples, buffers[size_t(p)]);
    }
    for (int p = 0; p < probes; ++p)
        if (buffers[size_t(p)])
            profile.FreeProbe(p, buffers[size_t(p)], all);
    return all;
}

// The reading fields of a data row: its fields outside double quotes, less
// the time fields before the readings (two in version 2, one otherwise).
int64_t readingFields(std::string_view line, const std::string& separator, int rowLayout)
{
    int64_t fields = 1;
    bool quoted = false;
    for (size_t i = 0; i < line.size();) {
        if (line[i] == '"') {
            quoted = !quoted;
            ++i;
        } else if (!quoted && line.compare(i, separator.size(), separator) == 0) {
            ++fields;
            i += separator.size();
        } else {
            ++i;
        }
    }
    return std::max<int64_t>(fields - (rowLayout == 2 ? 2 : 1), 0);
}

ReadOutcome readRows(CTextDataFile& file, TextStream& text, uint64_t size, CProfileDocument& profile,
                     bool columnHeader, bool namesFromList)
{
    const int probes = profile.GetProbeCount();
    if (probes <= 0)
        return ReadOutcome::NoHeader;  // no channel to read
    // A sample needs a line of the file, and the readings of all probes stay
    // within a small multiple of the file's size: a count in the header sizes
    // no allocation the file cannot back.
    int32_t declared = 0;
    if (file.GetFormat() == 1)
        file.GetInt(kTextKeyReadings, declared);
    const int64_t bySize = int64_t(std::min<uint64_t>(64 * std::max<uint64_t>(size, 1) / uint64_t(probes), INT32_MAX));
    const int64_t cap = declared > 0 ? std::min<int64_t>(declared, bySize) : std::min<int64_t>(bySize, int64_t(size));

    std::string_view line;
    std::vector<std::string> names(static_cast<size_t>(probes));
    std::vector<uint8_t> named(size_t(probes), 0);
    if (columnHeader && text.NextLine(line)) {
        const std::string header = cp1252ToUtf8(line);
        for (int i = 0; i < probes; ++i)
            named[size_t(i)] = file.GetField(header, i + 2, names[size_t(i)]) ? 1 : 0;
    }
    // Lines are parsed as they are in the file when the separators are
    // plain characters: code page 1252 and UTF-8 agree on those.
    const bool plainSeparators = std::all_of(file.GetSeparator().begin(), file.GetSeparator().end(),
                                             [](char c) { return static_cast<unsigned char>(c) < 0x80; }) &&
                                 std::all_of(file.GetDecimal().begin(), file.GetDecimal().end(),
                                             [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // A row holds a separator per probe at least: a count in the header
    // sizes no column longer than the file can fill.
    const int64_t byLength = int64_t(std::min<uint64_t>(size / uint64_t(probes + 1) + 1, INT32_MAX));
    ProbeColumns rows(probes, declared > 0 ? std::min<int64_t>({declared, cap, byLength}) : 0);
    const uint64_t start = text.BytesTaken();
    bool anyReading = false;
    // The channels the header declares need a row that holds them all; rows
    // are counted only until one does. A plain table declares none.
    int32_t channels = 0;
    if (file.GetFormat() == 1)
        file.GetInt(kTextKeyChannels, channels);
    int64_t widest = 0;
    while (rows.Rows() < cap && text.NextLine(line)) {
        if (line.empty())
            continue;
        if (declared <= 0 && rows.Rows() == ProbeColumns::kStaged - 1) {
            // No count in the header: the rest of the file at the length of
            // the rows so far, and a sixteenth more.
            const uint64_t taken = std::max<uint64_t>(text.BytesTaken() - start, 1);
            const double perRow = double(taken) / double(rows.Rows() + 1);
            rows.Expect(std::min<int64_t>(cap, int64_t(double(size - std::min(size, start)) / perRow * 17 / 16) + 1));
        }
        ReadingWord* row = rows.Row();
        if (plainSeparators) {
            file.ParseRow(line, row, probes);
            if (widest < channels)
                widest = std::max(widest, readingFields(line, file.GetSeparator(), file.GetRowLayout()));
        } else {
            const std::string converted = cp1252ToUtf8(line);
            file.ParseRow(converted, row, probes);
            if (widest < channels)
                widest = std::max(widest, readingFields(converted, file.GetSeparator(), file.GetRowLayout()));
        }
        for (int p = 0; p < probes && !anyReading; ++p)
            anyReading = row[p] != kReadingNoValue;
        if (!rows.Keep())
            return ReadOutcome::OutOfMemory;
    }
    if (text.Failed())
        return text.OutOfMemory() ? ReadOutcome::OutOfMemory : ReadOutcome::ReadFailed;
    // A zero byte is no part of a text of readings: the rows after it would
    // be lost without a word.
    if (text.ZeroByteLine() != 0)
        return ReadOutcome::ZeroByte;
    if (!rows.Flush())
        return ReadOutcome::OutOfMemory;
    // The samples are the rows the file holds: a count in the header larger
    // than that invents no empty samples.
    const int64_t samples = rows.Rows();
    if (samples <= 0 || !anyReading)
        return ReadOutcome::NoReadings;
    if (widest < channels)
        return ReadOutcome::ChannelsNotInRows;
    // Rows of more channels than a profile holds probes are refused, not cut down.
    if (channels > CProbeDocument::kMaxProbes)
        return ReadOutcome::TooManyChannels;

    CProbeDocument* layout = profile.GetProbeDocument();
    for (int i = 0; i < probes && layout; ++i) {
        if (columnHeader && named[size_t(i)])
            layout->SetProbeName(i, names[size_t(i)]);
        if (!columnHeader && namesFromList) {
            const std::string name = file.GetListItem(kTextKeyProbeNames, i);
            if (!name.empty())
                layout->SetProbeName(i, name);
        }
    }
    return storeReadings(profile, rows, int32_t(samples)) ? ReadOutcome::Imported : ReadOutcome::OutOfMemory;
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

ReadOutcome readVersion2(CTextDataFile& file, TextStream& text, uint64_t size, CProfileDocument& profile)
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
    return readRows(file, text, size, profile, true, false);
}

ReadOutcome readVersion1(CTextDataFile& file, TextStream& text, uint64_t size, CProfileDocument& profile)
{
    file.SetRowLayout(0);
    readCommonHeader(file, profile);
    profile.SetInfo(ZLM_METHOD_OF_FILE_CREATION, file.GetFormat() == 1 ? 3 : 2);
    profile.SetInfo(ZLM_AUTOGENERATE_RESULTS_FROM_PAINT_TYPE, 1);
    return readRows(file, text, size, profile, false, file.GetFormat() == 1);
}

// What was found of a refused file, for the reason given: the line of a
// zero byte, the channels declared.
struct Refusal {
    uint64_t zeroByteLine = 0;
    int32_t channels = 0;
};

// The header is read whole and the rows as they come: the file is read once
// and never held in memory as a whole.
ReadOutcome importText(const std::string& path, CTextDataFile& file, TextStream& text, ByteSource& source,
                       CProfileDocument& profile)
{
    std::string header;
    const bool csv = fs::path(path).extension().string() == ".csv";
    if (!text.ReadHeader(csv, header))
        return text.OutOfMemory() ? ReadOutcome::OutOfMemory : ReadOutcome::ReadFailed;
    if (text.ZeroByteLine() != 0 && text.AtEnd())
        return ReadOutcome::ZeroByte;  // in the header itself
    if (!file.LoadText(path, header))
        return ReadOutcome::OutOfMemory;
    header = std::string();
    // A ".csv" file names its channels in its header.
    int32_t channels = 0;
    if (!file.GetInt(kTextKeyChannels, channels) || channels == 0)
        return ReadOutcome::NoHeader;
    int32_t readings = 0;
    if (channels < 0 || (file.GetInt(kTextKeyReadings, readings) && readings < 0))
        return ReadOutcome::NegativeCount;
    int32_t version = 1;
    if (!file.GetInt(kTextKeyVersion, version))
        version = 1;
    return version == 2 ? readVersion2(file, text, source.Size(), profile)
                        : readVersion1(file, text, source.Size(), profile);
}

ReadOutcome importFrom(const std::string& path, ByteSource& source, CProfileDocument& profile,
                       Refusal* refusal = nullptr)
{
    CTextDataFile file;
    TextStream text(source);
    const ReadOutcome outcome = importText(path, file, text, source, profile);
    if (refusal) {
        refusal->zeroByteLine = text.ZeroByteLine();
        file.GetInt(kTextKeyChannels, refusal->channels);
    }
    return outcome;
}

ReadOutcome importFile(const std::string& path, CProfileDocument& profile, Refusal* refusal = nullptr)
{
    FileSource source;
    const ReadOutcome opened = source.Open(path);
    if (opened != ReadOutcome::Imported)
        return opened;
    return importFrom(path, source, profile, refusal);
}

std::string reasonText(int id, const char* english, const std::string& path)
{
    std::string pattern = LoadResourceString(id);
    if (pattern.empty())
        pattern = english;
    return FormatResource(pattern, path);
}

}  // namespace

bool ImportTextProfile(const std::string& path, CProfileDocument& profile)
{
    return importFile(path, profile) == ReadOutcome::Imported;
}

bool ImportTextProfileFromBytes(const std::string& path, const std::string& bytes, CProfileDocument& profile)
{
    MemorySource source(bytes);
    return importFrom(path, source, profile) == ReadOutcome::Imported;
}

int GetTextFileTitle(const std::string& path, std::string& title)
{
    // The title is the file's name: the file is only checked, not read.
    FileSource source;
    if (source.Open(path) != ReadOutcome::Imported)
        return CTextDataFile::kNotOpened;
    title = fs::path(path).stem().string();
    return CTextDataFile::kLoaded;
}

bool ImportExchangeFile(const std::string& path, CProfileDocument& profile, std::string& error)
{
    error.clear();
    Refusal refusal;
    switch (importFile(path, profile, &refusal)) {
    case ReadOutcome::Imported: return true;
    case ReadOutcome::NotOpened: error = reasonText(53500, "could not open %s", path); break;
    case ReadOutcome::NotRegular: error = reasonText(53501, "%s is not a file that can be read", path); break;
    case ReadOutcome::OutOfMemory: error = reasonText(53502, "out of memory reading %s", path); break;
    case ReadOutcome::ReadFailed: error = reasonText(53503, "could not read %s", path); break;
    case ReadOutcome::NoHeader:
        error = reasonText(53504, "%s has no valid header: the number of channels is missing", path);
        break;
    case ReadOutcome::NoReadings: error = reasonText(53505, "no readings in %s", path); break;
    case ReadOutcome::NegativeCount: error = ImportReason(kReasonNegativeCount, "The file holds a negative count."); break;
    case ReadOutcome::ChannelsNotInRows:
        error = ImportReason(kReasonChannelsNotInRows, "The file declares more channels than its readings hold.");
        break;
    case ReadOutcome::TooManyChannels:
        error = FormatResource(ImportReason(kReasonTooManyChannels,
                                            "The file declares %d channels; a profile holds at most %d probes."),
                               std::to_string(refusal.channels), std::to_string(CProbeDocument::kMaxProbes));
        break;
    case ReadOutcome::ZeroByte:
        error = FormatResource(ImportReason(kReasonZeroByte,
                                            "%s holds a zero byte in line %d: it is damaged or is not a text file."),
                               path, std::to_string(refusal.zeroByteLine));
        break;
    }
    return false;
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

namespace {

// The profile's time texts of samples (FormatSampleTime in style 2 without
// decimals), made once per minute of the clock: within a minute only the
// seconds' two digits change, and they are put into the minute's text.
class SampleTimeTexts {
public:
    explicit SampleTimeTexts(CProfileDocument& profile)
        : m_ovenStartHundredths(int64_t(profile.GetOvenStartSample()) * profile.GetSampleInterval() / 10)
    {
        CSubDocument::PreserveModified keep(profile);
        m_relative = profile.GetInfo(ZLM_RELATIVE_TIME) != 0;
        profile.GetDateTime(ZLM_START_RUN_DATE_TIME, m_start);
    }

    // `hundredths` counted from the oven start; "??" when there is no text.
    void Format(int64_t hundredths, std::string& text)
    {
        if (m_relative) {
            FormatDuration(text, int(std::clamp<int64_t>(hundredths, INT32_MIN + 1, INT32_MAX)), 0);
            return;
        }
        const int64_t h = hundredths + m_ovenStartHundredths;
        struct tm tm {};
        if (!AutomationDateToTm(m_start + double(h / 100) / 86400.0, tm)) {
            text = "??";
            return;
        }
        const int64_t minute = (((int64_t(tm.tm_year) * 12 + tm.tm_mon) * 32 + tm.tm_mday) * 24 + tm.tm_hour) * 60 +
                               tm.tm_min;
        if (minute != m_minute)
            learnMinute(tm, minute);
        switch (m_mode) {
        case Mode::SecondsAt:
            text = m_text;
            text[m_secondsAt] = char('0' + tm.tm_sec / 10);
            text[m_secondsAt + 1] = char('0' + tm.tm_sec % 10);
            break;
        case Mode::Fixed: text = m_text; break;
        case Mode::Each: text = clock(tm); break;
        }
        if (text.empty())
            text = "??";
    }

private:
    enum class Mode { SecondsAt, Fixed, Each };

    static std::string clock(const struct tm& tm)
    {
        char buffer[128];
        if (std::strftime(buffer, sizeof buffer, "%d %b %Y %X", &tm) == 0)
            buffer[0] = 0;
        return buffer;
    }

    // The minute's text at three seconds: where only two places differ, and
    // they hold the seconds' digits, those are the seconds.
    void learnMinute(struct tm tm, int64_t minute)
    {
        m_minute = minute;
        tm.tm_sec = 0;
        const std::string a = clock(tm);
        tm.tm_sec = 37;
        const std::string b = clock(tm);
        tm.tm_sec = 59;
        const std::string c = clock(tm);
        m_text = a;
        m_mode = Mode::Each;
        if (a == b && a == c) {
            m_mode = Mode::Fixed;
            return;
        }
        const size_t at = std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
        if (a.size() == b.size() && b.size() == c.size() && at + 1 < a.size() && a.compare(at, 2, "00") == 0 &&
            b.compare(at, 2, "37") == 0 && c.compare(at, 2, "59") == 0 &&
            a.compare(at + 2, std::string::npos, b, at + 2) == 0 && a.compare(at + 2, std::string::npos, c, at + 2) == 0 &&
            a.compare(0, at, c, 0, at) == 0) {
            m_mode = Mode::SecondsAt;
            m_secondsAt = at;
        }
    }

    int64_t m_ovenStartHundredths = 0;
    bool m_relative = false;
    double m_start = 0;
    int64_t m_minute = INT64_MIN;
    Mode m_mode = Mode::Each;
    std::string m_text;
    size_t m_secondsAt = 0;
};

// One large buffer of UTF-8 text, written out as code page 1252 in pieces
// that end at line ends.
class CsvOut {
public:
    explicit CsvOut(std::FILE* out) : m_out(out), m_buffer(kSize) {}

    // Room for `n` more bytes; false once writing has failed.
    bool Reserve(size_t n)
    {
        if (m_used + n > m_buffer.size())
            Flush();
        if (m_used + n > m_buffer.size())
            m_buffer.resize(m_used + n);
        return m_ok;
    }
    char* End() { return m_buffer.data() + m_used; }
    void SetEnd(char* end) { m_used = size_t(end - m_buffer.data()); }
    void Put(std::string_view text)
    {
        Reserve(text.size());
        std::memcpy(End(), text.data(), text.size());
        m_used += text.size();
    }
    void Line(std::string_view text)
    {
        Put(text);
        Put("\r\n");
        if (m_used >= kSize)
            Flush();
    }
    bool Flush()
    {
        if (m_used == 0 || !m_ok)
            return m_ok;
        const std::string_view text(m_buffer.data(), m_used);
        unsigned char high = 0;
        for (const char c : text)
            high |= static_cast<unsigned char>(c);
        const std::string converted = high & 0x80 ? utf8ToCp1252(text) : std::string();
        const std::string_view bytes = high & 0x80 ? std::string_view(converted) : text;
        if (std::fwrite(bytes.data(), 1, bytes.size(), m_out) != bytes.size())
            m_ok = false;
        m_used = 0;
        return m_ok;
    }
    bool Ok() const { return m_ok; }

    static constexpr size_t kSize = 1 << 20;

private:
    std::FILE* m_out;
    std::vector<char> m_buffer;
    size_t m_used = 0;
    bool m_ok = true;
};

}  // namespace

bool WriteProfileCsv(CProfileDocument& profile, const std::string& path)
{
    const std::string sep = ExchangeListSeparator();
    const std::string dec = GetLocaleUnitText(1).empty() ? std::string(".") : GetLocaleUnitText(1);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, &std::fclose);
    CsvOut out(file);
    auto line = [&](const std::string& text) { out.Line(text); };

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
    // Each probe's readings moved by its shift, read where the profile keeps
    // them: words past the readings it holds read as 0, as in a buffer it
    // hands out.
    std::vector<const ReadingWord*> readings(size_t(std::max(probes, 0)));
    std::vector<size_t> held(readings.size());
    std::vector<int64_t> shifts(readings.size());
    for (int p = 0; p < probes; ++p) {
        readings[size_t(p)] = profile.PeekProbeReadings(p, held[size_t(p)]);
        shifts[size_t(p)] = profile.GetProbeShift(p);
    }
    SampleTimeTexts times(profile);
    const bool oneCharSeparator = sep.size() == 1;
    const size_t perReading = qrv::exchange::kMaxReadingText + sep.size() + dec.size();
    for (int32_t s = 0; s < samples && out.Ok(); ++s) {
        const int64_t ms = int64_t(s) * interval;
        times.Format((ms - int64_t(ovenStart) * interval) / 10, text);
        const int64_t tenths = (ms + 50) / 100;
        if (!out.Reserve(text.size() + 2 * sep.size() + dec.size() + 64 + size_t(std::max(probes, 0)) * perReading))
            break;
        char* w = out.End();
        auto put = [&w](std::string_view t) {
            std::memcpy(w, t.data(), t.size());
            w += t.size();
        };
        *w++ = '"';
        // A double quote inside would end the field early: it becomes a single quote.
        for (const char c : text)
            *w++ = c == '"' ? '\'' : c;
        *w++ = '"';
        put(sep);
        *w++ = '"';
        w = qrv::exchange::AppendInteger(w, tenths / 10);
        put(dec);
        *w++ = char('0' + tenths % 10);
        *w++ = '"';
        for (int p = 0; p < probes; ++p) {
            const int64_t at = int64_t(s) - shifts[size_t(p)];
            ReadingWord word = kReadingNoValue;
            if (at >= 0 && at < samples)
                word = uint64_t(at) < held[size_t(p)] ? readings[size_t(p)][at] : 0;
            if (oneCharSeparator)
                *w++ = sep[0];
            else
                put(sep);
            w = qrv::exchange::AppendReadingText(w, word, dec);
        }
        *w++ = '\r';
        *w++ = '\n';
        out.SetEnd(w);
    }
    bool ok = out.Flush();
    if (std::fflush(file) != 0)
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
