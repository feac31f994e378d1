/*
 * Reads a run kept as a pair of text files into a profile. The header is held whole and searched
 * by key text for each value asked, while the readings are streamed through one buffer, so a long
 * run is never in memory twice. The import checks the declared channel and sample counts against
 * the readings before it touches the profile, then sizes the probe buffers and fills them line by
 * line. A stream that was counted is rewound before it is filled from, and a read failure shows
 * only when asked for after the lines stop.
 */
#include "data/runfile.h"

#include "data/importcommon.h"
#include "data/probedocument.h"
#include "data/profiledocument.h"
#include "platform/file/file.h"
#include "platform/text/cp1252.h"
#include "platform/text/oledate.h"
#include "platform/text/textutil.h"
#include "platform/text/userdate.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace qrv {

namespace {

// Its length also bounds the sample count in ImportRunFile, so a change here moves that limit too.
constexpr std::string_view kReadingMark = "Interval reading";
// Lowest temperature a reading line holds.
constexpr double kLowestReading = -271.0;
// Largest temperature a reading word holds: (T + 300) * 1000 in 24 bits.
constexpr double kHighestReading = 16477.0;

// A comma, a plus sign or a letter ends a number, so "20.5,21" is two values.
bool isNumberChar(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// Only the local calendar date is filled in; GetDateTime adds it to a time of day held as a
// fraction.
double todayOleDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    CivilTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    return toOleDate(t);
}

// "batch.#00" gives "batch.#01"; whatever extension the header has is replaced.
std::string readingsPathOf(const std::string& headerPath)
{
    std::filesystem::path p(headerPath);
    p.replace_extension(".#01");
    return p.string();
}

}  // namespace

// The status is kept as well as returned: after a failed load GetValue and ReadLine give false, so
// numbers and dates read as 0.
int CRunFileReader::Load(const std::string& path)
{
    m_strPath = path;
    m_nCursor = 0;
    m_nStatus = LoadWholeFile(path, m_content);
    return m_nStatus;
}

void CRunFileReader::LoadFromMemory(std::string content)
{
    m_content = std::move(content);
    m_nCursor = 0;
    m_nStatus = kLoaded;
}

// The texts are searched as they stand, case included, so "Channel" does not match inside "Number
// of Analogue channels".
const char* CRunFileReader::GetKeyName(int n)
{
    switch (n) {
    case kRunName: return "Run name";
    case kRecordInterval: return "Record interval";
    case kChannel: return "Channel";
    case kWhoLoaded: return "Who loaded run";
    case kSerialNumber: return "Serial number";
    case kLoggerType: return "Logger type";
    case kAnalogueChannels: return "Number of Analogue channels";
    case kSampleCount:
    case kReadingCount: return "Number of readings";
    case kWhenLoaded: return "When loaded";
    case kStartTime: return "Analysis Start time";
    default: return nullptr;
    }
}

// The value is a copy in the file's own code page; callers that show it or store it convert it
// themselves.
bool CRunFileReader::GetValue(int n, std::string& value, bool removeQuotes) const
{
    value.clear();
    const char* key = GetKeyName(n);
    if (!key || m_nStatus != kLoaded)
        return false;
    const std::string_view content(m_content);
    const size_t at = content.find(key);
    if (at == std::string_view::npos)
        return false;
    const size_t lineEnd = content.find_first_of("\r\n", at);
    if (lineEnd == std::string_view::npos)
        return false;
    // The value starts after the line's next tab; a key line without one has none.
    const size_t tab = content.find('\t', at + std::char_traits<char>::length(key));
    // Without the second test a key line that has no tab would take its value from a later line.
    if (tab == std::string_view::npos || tab > lineEnd)
        return false;
    std::string_view v = TrimBlanks(content.substr(tab + 1, lineEnd - tab - 1));
    // The blanks were trimmed outside the quotes, so those inside them stay; GetRunName drops
    // trailing ones itself.
    if (removeQuotes && v.size() > 2 && v.front() == '"')
        v = v.substr(1, v.size() - 2);
    value.assign(v);
    return true;
}

std::string CRunFileReader::GetChannelName(int i) const
{
    std::string value;
    // The quotes must stay here: the first and last ones of the whole value belong to different
    // fields. They come off below, once a single field is cut out.
    if (i < 0 || !GetValue(kChannel, value, false))
        return {};
    // With the value 1, "Air", "Part" separated by tabs, channel 0 is Air and channel 1 is Part; a
    // channel past the last tab has an empty name.
    size_t start = 0;
    for (int k = 0; k <= i; ++k) {
        const size_t tab = value.find('\t', start);
        if (tab == std::string::npos)
            return {};
        start = tab + 1;
    }
    const size_t end = value.find('\t', start);
    std::string_view name = std::string_view(value).substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (name.size() > 1 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
    return cp1252ToUtf8(name);
}

int32_t CRunFileReader::GetNumber(int n) const
{
    std::string value;
    if (!GetValue(n == kSampleCount ? kReadingCount : n, value))
        return 0;
    // Reading stops at the first character that is no digit, so "12 ch" is 12 and a text without
    // leading digits is 0.
    size_t i = 0;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-'))
        negative = value[i++] == '-';
    int64_t v = 0;
    // Capping at 2147483648 in each step keeps the next multiplication far inside 64 bits however
    // many digits follow. The cap is one above INT32_MAX so that the lowest negative number can
    // still be reached.
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
        v = std::min<int64_t>(v * 10 + (value[i] - '0'), int64_t(INT32_MAX) + 1);
    return int32_t(std::clamp<int64_t>(negative ? -v : v, INT32_MIN, INT32_MAX));
}

double CRunFileReader::GetDateTime(int n) const
{
    std::string value;
    double date = 0;
    if (!GetValue(n, value) || value.empty() || !ParseUserDateTime(cp1252ToUtf8(value), date))
        return 0;
    // Noon without a date parses as 0.5, and today's whole day number is added to it.
    if (date < 1)
        date += todayOleDate();
    return date;
}

int32_t CRunFileReader::GetRecordInterval() const
{
    std::string value;
    if (!GetValue(kRecordInterval, value))
        return 0;
    // Hours, minutes and seconds; fewer parts count from the seconds.
    double parts[3] = {0, 0, 0};
    int count = 0;
    size_t start = 0;
    // At most three parts are read; anything after a third colon is ignored.
    while (count < 3) {
        const size_t colon = value.find(':', start);
        const std::string_view part =
            TrimBlanks(std::string_view(value).substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        double x = 0;
        // An empty part is an error and makes the whole interval 0. The parser also accepts "inf"
        // and "nan", which is why the result is tested for being finite.
        const auto r = std::from_chars(part.data(), part.data() + part.size(), x);
        if (r.ec != std::errc() || !std::isfinite(x) || x < 0)
            return 0;
        parts[count++] = x;
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    // "0:01:30" becomes (0 * 60 + 1) * 60 + 30 = 90 seconds, thus 90000 ms; "1:30" gives the same
    // from two parts.
    double seconds = 0;
    for (int k = 0; k < count; ++k)
        seconds = seconds * 60 + parts[k];
    const double ms = std::round(seconds * 1000);
    // An interval above about 24.8 days does not fit in 32 bits and counts as missing.
    return ms > INT32_MAX ? 0 : int32_t(ms);
}

bool CRunFileReader::GetRunName(std::string& name) const
{
    name.clear();
    std::string value;
    if (!GetValue(kRunName, value))
        return false;
    const size_t bracket = value.find('[');
    if (bracket != std::string::npos && bracket != 0)
        value.resize(bracket);
    // Trimmed after the cut, since the blank in "Oven 2 [north]" is at the end only then. The name
    // may come out empty with true returned.
    value.resize(TrimTrailingBlanks(value).size());
    name = cp1252ToUtf8(value);
    return true;
}

// The line is a view into the loaded content, so it must not be used after another load. Empty
// lines are returned as such, and a line end at the very end of the content adds no further line.
bool CRunFileReader::ReadLine(std::string_view& line)
{
    if (m_nStatus != kLoaded || m_nCursor >= m_content.size())
        return false;
    const std::string_view content(m_content);
    size_t end = content.find('\n', m_nCursor);
    if (end == std::string_view::npos)
        end = content.size();
    line = content.substr(m_nCursor, end - m_nCursor);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    m_nCursor = end + 1;
    return true;
}

// On true all `count` words have been written; on false none has. For the fields 20.5, -- and -300
// after the mark, with a count of 3, the words are 20.5 and twice no value, and `found` is 3.
bool ParseReadingLine(std::string_view line, int count, ReadingWord* words, int* found)
{
    if (found)
        *found = 0;
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos)
        return false;
    std::string_view rest = line.substr(tab + 1);
    while (!rest.empty() && rest.front() == '"')
        rest.remove_prefix(1);
    if (rest.substr(0, kReadingMark.size()) != kReadingMark)
        return false;
    // Scanning starts again at the mark, quotes included; the mark holds no character of a number,
    // so the first one found belongs to a reading.
    std::string_view s = line.substr(tab + 1);
    size_t i = 0;
    while (i < s.size() && !isNumberChar(s[i]))
        ++i;
    for (int c = 0; c < count; ++c) {
        // Values the line lacks are not counted in `found`. This is how the import tells a line
        // that is too short from a channel that had no reading.
        if (i >= s.size()) {
            words[c] = kReadingNoValue;
            continue;
        }
        if (found)
            ++*found;
        size_t j = i;
        bool digit = false;
        while (j < s.size() && isNumberChar(s[j]))
            digit = digit || (s[j] >= '0' && s[j] <= '9'), ++j;
        double x = 0;
        const auto r = std::from_chars(s.data() + i, s.data() + j, x);
        // A run without a digit ("--", ".") holds no reading.
        if (!digit || r.ec != std::errc() || !std::isfinite(x) || x <= kLowestReading)
            words[c] = kReadingNoValue;
        else if (x > kHighestReading)
            words[c] = kReadingOverRange;
        else
            words[c] = EncodeTemperature(x);
        // The whole run is passed, even where the parser stopped inside it: "20-21" is one value,
        // 20, and not two.
        i = j;
        while (i < s.size() && !isNumberChar(s[i]))
            ++i;
    }
    return true;
}

namespace {

// The lines of a readings file, read in pieces: the file is never held whole.
class ReadingLines {
public:
    // The length is taken here because the import limits the sample count by it; a file whose
    // length cannot be had is not opened.
    bool Open(const std::string& path)
    {
        if (!m_file.open(path, File::Read))
            return false;
        try {
            m_size = m_file.length();
        } catch (const FileError&) {
            return false;
        }
        return true;
    }
    uint64_t Size() const { return m_size; }
    // Next returns false both at the end and after a failure, so callers have to ask this once the
    // lines stop.
    bool Failed() const { return m_failed; }
    // Drops what is buffered and reads from the start again. A failure is never cleared: it stays
    // set and keeps the file at its end.
    void Rewind()
    {
        try {
            m_file.seek(0);
        } catch (const FileError&) {
            m_failed = true;
        }
        m_begin = m_end = 0;
        m_eof = m_failed;
    }
    // The next line without its line end; a last line without one counts.
    bool Next(std::string_view& line)
    {
        // Looks for a line end in the buffered bytes and reads more until there is one. The view
        // returned lasts only until the next call, since reading may move or reallocate the
        // buffer.
        for (;;) {
            if (const void* lf = m_begin < m_end ? std::memchr(m_buffer.data() + m_begin, '\n', m_end - m_begin)
                                                 : nullptr) {
                const size_t end = size_t(static_cast<const char*>(lf) - m_buffer.data());
                line = take(end);
                m_begin = end + 1;
                return true;
            }
            if (!m_eof && fill())
                continue;
            if (m_begin >= m_end)
                return false;
            line = take(m_end);
            m_begin = m_end;
            return true;
        }
    }

private:
    std::string_view take(size_t end) const
    {
        std::string_view line(m_buffer.data() + m_begin, end - m_begin);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        return line;
    }
    bool fill()
    {
        // Called only when no line end is buffered, so what moves to the front is the beginning of
        // one unfinished line.
        if (m_begin > 0) {
            std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
            m_end -= m_begin;
            m_begin = 0;
        }
        // The first call makes the buffer 1 MiB. With 600 KiB of an unfinished line in it less
        // than half a piece is free, and it doubles to 2 MiB; short lines never make it grow.
        if (m_buffer.size() - m_end < kPiece / 2) {
            try {
                m_buffer.resize(std::max(m_buffer.size() * 2, m_end + kPiece));
            } catch (const std::bad_alloc&) {
                m_failed = m_eof = true;
                return false;
            }
        }
        size_t got = 0;
        try {
            got = m_file.read(m_buffer.data() + m_end, m_buffer.size() - m_end);
        } catch (const FileError&) {
            m_failed = true;
        }
        // Nothing read means the end or a failure; m_failed tells them apart.
        if (got == 0) {
            m_eof = true;
            return false;
        }
        m_end += got;
        return true;
    }

    static constexpr size_t kPiece = 1 << 20;
    File m_file;
    uint64_t m_size = 0;
    std::vector<char> m_buffer;
    size_t m_begin = 0, m_end = 0;
    bool m_eof = false, m_failed = false;
};

// Reading lines of the file and the most values one of them holds, up to
// `enough` (reading stops there when only the count is wanted).
struct LineCount {
    int64_t lines = 0;
    int widest = 0;
};
// Goes through the whole file, or with `countAll` false stops at the first line holding `enough`
// values. Lines are accepted by the same test as when the profile is filled, so both passes agree
// on what a sample is. The file is left rewound for the next pass.
LineCount countReadingLines(ReadingLines& data, int enough, bool countAll)
{
    LineCount count;
    std::vector<ReadingWord> scratch(size_t(std::max(enough, 0)) + 1);
    std::string_view line;
    while ((countAll || count.widest < enough) && data.Next(line)) {
        int found = 0;
        if (TrimBlanks(line).empty() || !ParseReadingLine(line, enough, scratch.data(), &found))
            continue;
        ++count.lines;
        count.widest = std::max(count.widest, found);
    }
    data.Rewind();
    return count;
}

}  // namespace

bool ImportRunFile(const std::string& headerPath, CProfileDocument& profile, std::string* reason)
{
    // Gives the reason for content that is refused. Files that cannot be read return false without
    // one.
    auto refuse = [&](int id, const char* text) {
        if (reason)
            *reason = ImportReason(id, text);
        return false;
    };
    CRunFileReader header;
    if (header.Load(headerPath) != CRunFileReader::kLoaded)
        return false;
    // The readings are read as they come, never held whole beside the profile.
    ReadingLines data;
    if (!data.Open(readingsPathOf(headerPath)))
        return false;  // a run without its readings is no run

    // A count the readings cannot hold is refused, not cut down to what fits.
    const int declared = header.GetNumber(CRunFileReader::kAnalogueChannels);
    if (declared < 0 || header.GetNumber(CRunFileReader::kSampleCount) < 0)
        return refuse(kReasonNegativeCount, "The file holds a negative count.");
    if (declared == 0)
        return refuse(kReasonNoChannels, "The run file names no channels.");
    // One value more than a profile holds settles the question, and it keeps the scratch row small
    // whatever number the header declares.
    if (declared > CProbeDocument::kMaxProbes) {
        // More channels than a profile holds: said so when the readings hold
        // them, else that the readings do not.
        if (countReadingLines(data, std::min(declared, CProbeDocument::kMaxProbes + 1), false).widest <= CProbeDocument::kMaxProbes)
            return refuse(kReasonChannelsNotInRows, "The file declares more channels than its readings hold.");
        if (reason)
            *reason = FormatResource(ImportReason(kReasonTooManyChannels,
                                                  "The file declares %d channels; a profile holds at most %d probes."),
                                     std::to_string(declared), std::to_string(CProbeDocument::kMaxProbes));
        return false;
    }
    const int probes = declared;
    // Every reading line holds at least its mark and a tab: no more samples
    // than the readings file could give.
    const int64_t mostLines = int64_t(data.Size() / (kReadingMark.size() + 1));
    int64_t samples = header.GetNumber(CRunFileReader::kSampleCount);
    // A header without a count, or with 0, has its reading lines counted instead.
    if (samples <= 0)
        samples = countReadingLines(data, probes, true).lines;
    if (data.Failed())
        return false;
    samples = std::clamp<int64_t>(samples, 0, mostLines);
    if (samples == 0)
        return refuse(kReasonNoReadings, "The file holds no readings.");

    // Up to here the profile is untouched. The counts are set before the buffers are asked for, as
    // each buffer is filled with `samples` words below.
    profile.SetSampleInterval(header.GetRecordInterval());
    profile.SetDateTime(ZLM_DOWNLOAD_DATE_TIME, header.GetDateTime(CRunFileReader::kWhenLoaded));
    profile.SetDateTime(ZLM_START_RUN_DATE_TIME, header.GetDateTime(CRunFileReader::kStartTime));
    profile.SetProbeCount(probes);
    profile.SetSampleCount(int32_t(samples));

    bool ok = true;
    std::vector<ReadingWord*> buffers(size_t(probes), nullptr);
    CProbeDocument* layout = profile.GetProbeDocument();
    // A buffer that cannot be had does not end the loop; its entry stays null and the release
    // below passes over it.
    for (int i = 0; i < probes; ++i) {
        if (layout)
            layout->SetProbeName(i, header.GetChannelName(i));
        if (!profile.AllocateProbe(i, buffers[size_t(i)]) || !buffers[size_t(i)])
            ok = false;
    }

    auto text = [&](int key) {
        std::string value;
        header.GetValue(key, value);
        return cp1252ToUtf8(value);
    };
    profile.SetInfoText(ZLM_OPERATOR_NAME, text(CRunFileReader::kWhoLoaded));
    profile.SetInfoText(ZLM_LOGGER_SERIAL_ID, text(CRunFileReader::kSerialNumber));
    profile.SetInfoText(ZLM_LOGGER_TYPE, text(CRunFileReader::kLoggerType));
    profile.SetInfo(ZLM_AUTOGENERATE_RESULTS_FROM_PAINT_TYPE, 1);
    profile.SetInfo(ZLM_METHOD_OF_FILE_CREATION, kCreatedByRunFileImport);
    StoreProgramIdentity(profile);

    if (ok) {
        std::vector<ReadingWord> row(size_t(probes) + 1);
        int64_t filled = 0;
        int widest = 0;
        std::string_view line;
        while (filled < samples && data.Next(line)) {
            int found = 0;
            if (TrimBlanks(line).empty() || !ParseReadingLine(line, probes, row.data(), &found))
                continue;
            widest = std::max(widest, found);
            // Each line is one sample across the channels, while the profile keeps one buffer per
            // probe.
            for (int p = 0; p < probes; ++p)
                buffers[size_t(p)][filled] = row[size_t(p)];
            ++filled;
        }
        // The channels the header declares need a reading line that holds
        // them all; lines after the count are looked at only for that.
        while (widest < probes && data.Next(line)) {
            int found = 0;
            if (!TrimBlanks(line).empty() && ParseReadingLine(line, probes, row.data(), &found))
                widest = std::max(widest, found);
        }
        // With 100 samples declared and 80 lines found, samples 80 to 99 get no value instead of
        // whatever the buffers held.
        for (int p = 0; p < probes; ++p)
            std::fill(buffers[size_t(p)] + filled, buffers[size_t(p)] + samples, kReadingNoValue);
        // A failed read is tested first, so that it is not reported as a file without readings.
        if (data.Failed())
            ok = false;
        else if (filled == 0)
            ok = refuse(kReasonNoReadings, "The file holds no readings.");
        else if (widest < probes)
            ok = refuse(kReasonChannelsNotInRows, "The file declares more channels than its readings hold.");
    }
    // Every buffer obtained is given back whether the import succeeded or not, with the outcome
    // passed along, and before the counts are cleared.
    for (int i = 0; i < probes; ++i)
        if (buffers[size_t(i)])
            profile.FreeProbe(i, buffers[size_t(i)], ok);
    if (!ok) {
        // A refused run leaves no probes behind.
        profile.SetSampleCount(0);
        profile.SetProbeCount(0);
    }
    return ok;
}

// A loaded header without a run name returns kLoaded with an empty name, so callers have to look
// at both.
int GetRunName(const std::string& headerPath, std::string& name)
{
    name.clear();
    CRunFileReader header;
    const int status = header.Load(headerPath);
    if (status == CRunFileReader::kLoaded)
        header.GetRunName(name);
    return status;
}

}  // namespace qrv
