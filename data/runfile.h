// Text run files of a foreign logger's PC software: a header file ".#00" of
// tab-separated key lines (run name, record interval, channel names, dates,
// serial number) and a readings file ".#01" with one "Interval reading" line
// per sample. Both are 8-bit text (code page 1252).
#pragma once

#include "data/readingword.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CProfileDocument;

namespace qrv {

class CRunFileReader {
public:
    enum Status : int { kLoaded = 0, kNotOpened = 1, kNoMemory = 2, kShortRead = 3 };
    // Key numbers with a key text; 10 stands for the sample count.
    enum Key : int {
        kRunName = 0,
        kRecordInterval = 1,
        kChannel = 2,
        kWhoLoaded = 3,
        kSerialNumber = 7,
        kLoggerType = 8,
        kAnalogueChannels = 9,
        kSampleCount = 10,
        kReadingCount = 11,
        kWhenLoaded = 13,
        kStartTime = 14,
    };

    int Load(const std::string& path);
    // The content as it would be read from a file (tests, fuzzing).
    void LoadFromMemory(std::string content);
    int GetStatus() const { return m_nStatus; }
    const std::string& GetPath() const { return m_strPath; }
    size_t GetSize() const { return m_content.size(); }

    // The key text of a number; null for numbers that name no key.
    static const char* GetKeyName(int n);
    // The value of a key: from the first occurrence of its text, past the
    // next tab of that line, up to the line's end, trimmed; a quoted value
    // loses its quotes when asked. False when the key, its tab or the line
    // end is missing. Code page 1252 as in the file.
    bool GetValue(int n, std::string& value, bool removeQuotes = true) const;
    // Channel i's name: the field after the (i + 1)-th tab of the "Channel"
    // value, unquoted, made UTF-8.
    std::string GetChannelName(int i) const;
    // The value as a decimal integer; 0 when missing. Number 10 is the value
    // of "Number of readings".
    int32_t GetNumber(int n) const;
    // 0 when missing, empty or unreadable; a time without a date is today's.
    double GetDateTime(int n) const;
    // The record interval "h:m:s" in milliseconds; 0 when missing.
    int32_t GetRecordInterval() const;
    // The run name as proposed for a file name: quotes removed, cut before
    // a "[" that is not its first character, trailing blanks dropped; UTF-8.
    bool GetRunName(std::string& name) const;

    // Line cursor over the content.
    void Rewind() { m_nCursor = 0; }
    bool ReadLine(std::string_view& line);

private:
    std::string m_strPath;
    std::string m_content;
    size_t m_nCursor = 0;
    int m_nStatus = kNotOpened;
};

// A line of the readings file: after the first tab (and any quotation marks)
// it must begin with "Interval reading". Fills `count` words: numbers above
// -271 as temperatures, anything else (and numbers the line lacks) as the
// no-value word. False for a line that is no reading line. `found`, when
// given, is how many of the `count` values the line held.
bool ParseReadingLine(std::string_view line, int count, ReadingWord* words, int* found = nullptr);

// Reads the pair into a new profile; false when the header or the readings
// file cannot be read, or the profile's buffers cannot be had.
// A run that names no channels or whose readings file holds no reading line
// is refused (FALSE), with the reason in `reason` when given.
bool ImportRunFile(const std::string& headerPath, CProfileDocument& profile, std::string* reason = nullptr);
// The loader's status; `name` is the run name when one was found.
int GetRunName(const std::string& headerPath, std::string& name);

}  // namespace qrv
