// The comma-separated exchange format of profiles: a ".csv" file of header
// lines (":" key "=" value, version 1 or 2) followed by one row per sample,
// and plain tables of readings with any other extension. Separators follow
// the user's locale: the decimal separator of the locale and its list
// separator ("," where the decimal separator is ".", ";" where it is ",").
// Files are code page 1252; the reader converts them to UTF-8 when loading
// and the writer converts back.
#pragma once

#include "data/profilerecords.h"
#include "data/readingword.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CProfileDocument;

// Header keys by number.
enum TextExchangeKey : int {
    kTextKeyTitle = 0,
    kTextKeyInterval = 1,
    kTextKeyProbeNames = 2,
    kTextKeyOperator = 3,
    kTextKeyChannels = 7,
    kTextKeySampleCount = 8,  // worked out by the reader
    kTextKeyReadings = 9,
    kTextKeyProbeTypes = 10,
    kTextKeyDownloadDate = 11,
    kTextKeyStartRunDate = 13,
    kTextKeyOvenStart = 14,
    kTextKeyVersion = 15,
    kTextKeyFileType = 16,
    kTextKeyEvents = 17,
    kTextKeyEvent = 18,
    kTextKeyTriggers = 19,
    kTextKeyTrigger = 20,
    kTextKeyAsynchBlocks = 21,
    kTextKeyAsynchBlockStart = 22,
};

// The list separator of the user's locale (read once per run; ResetUnitTexts
// of the unit formatters makes the next reader read it again).
std::string ExchangeListSeparator();

class CTextDataFile {
public:
    enum Status : int { kLoaded = 0, kNotOpened = 1, kOutOfMemory = 2, kReadFailed = 3, kNothingLoaded = 4 };
    // Largest asynchronous block kept; a longer one is dropped.
    static constexpr int kMaxAsynchSamples = 1022;

    CTextDataFile();
    virtual ~CTextDataFile() = default;
    CTextDataFile(const CTextDataFile&) = delete;
    CTextDataFile& operator=(const CTextDataFile&) = delete;

    bool Load(const std::string& path);
    // The same from text already in memory (code page 1252), for tests and fuzzing.
    bool LoadText(const std::string& path, const std::string& bytes);
    int GetStatus() const { return m_nStatus; }
    int GetFormat() const { return m_nFormat; }
    const std::string& GetTitle() const { return m_strTitle; }
    const std::string& GetPath() const { return m_strPath; }
    int GetChannelCount() const { return int(m_channelKinds.size()); }
    int GetChannelKind(int n) const;
    int GetRowLayout() const { return m_nRowLayout; }
    void SetRowLayout(int layout) { m_nRowLayout = layout; }
    const std::string& GetSeparator() const { return m_strSeparator; }
    const std::string& GetDecimal() const { return m_strDecimal; }

    // The key text of a number (numbered keys with their index); false for
    // numbers without a key and in a plain table.
    virtual bool GetKeyName(int key, int index, std::string& name) const;
    bool GetValue(int key, std::string& text, int index = 0) const;
    bool GetInt(int key, int32_t& value, int index = 0);
    bool GetDateTime(int key, double& date) const;
    std::string GetListItem(int key, int item) const;

    // Lines: split at line feeds, blanks, tabs and carriage returns trimmed.
    bool ReadLine(std::string& line);
    bool AtEnd() const { return m_nCursor >= m_text.size(); }
    void SkipHeader();
    const std::string& GetCurrentLine() const { return m_strLine; }

    bool GetField(const std::string& line, int index, std::string& text) const;
    // The readings of a data row; channels without a number get no value.
    // Lines of the file's own bytes may be given where the separators are
    // plain characters.
    bool ParseRow(std::string_view line, qrv::ReadingWord* readings, int channels) const;
    bool ParseEvent(const std::string& value, qrv::CGraphEvents& event) const;
    bool ParseTrigger(const std::string& value, qrv::CLoggerTriggers& trigger) const;
    bool ReadAsynchBlock(int index, CProfileDocument& profile);

    // Header lines with a key and a value; counts read from the file are
    // bounded by it.
    int GetHeaderKeyCount() const { return int(m_header.size()); }
    int GetAsynchBlockCount() const { return int(m_asynchStarts.size()); }
    // Lines from the first line after the header to the end of the text.
    size_t CountLinesAfterHeader() const;
    size_t GetTextSize() const { return m_text.size(); }

    // A number written with the locale's decimal separator; false when none starts at `pos`.
    bool ParseNumber(std::string_view text, size_t& pos, double& value) const;

private:
    void setUp();
    void indexHeader();
    size_t headerEnd() const;

    int m_nStatus = kNothingLoaded;
    std::string m_strSeparator;
    std::string m_strQuotedSeparator;
    std::string m_strDecimal;
    int m_nFormat = 0;
    std::string m_text;
    size_t m_nCursor = 0;
    std::string m_strPath, m_strLine, m_strTitle;
    std::vector<int> m_channelKinds;
    bool m_bAllTemperatures = true;  // every channel is a temperature channel
    int m_nRowLayout = 0;
    // First value of each header key, by the key's text.
    std::unordered_map<std::string, std::string> m_header;
    // Where each asynchronous block's start line begins, by its number.
    std::unordered_map<long long, size_t> m_asynchStarts;
};

// Reads a ".csv" file or a plain table into a new, empty profile. True when
// the readings were stored.
bool ImportTextProfile(const std::string& path, CProfileDocument& profile);
// The same from the bytes of a file named `path` (tests, fuzzing).
bool ImportTextProfileFromBytes(const std::string& path, const std::string& bytes, CProfileDocument& profile);
// The file's title (name without folder and extension); the status after loading.
int GetTextFileTitle(const std::string& path, std::string& title);
// The import command's entry: `error` says what went wrong on false.
bool ImportExchangeFile(const std::string& path, CProfileDocument& profile, std::string& error);

// Writes the profile file `profilePath` as a version-2 ".csv" file into the
// export folder; 0 written, -1 the profile could not be opened, -2 writing
// failed. `writtenPath` is given out in every case.
int ExportProfileCsv(const std::string& profilePath, std::string& writtenPath);
// Writes an open profile to `path`; false when writing failed.
bool WriteProfileCsv(CProfileDocument& profile, const std::string& path);
// Creates a folder and its missing parents; true when it exists afterwards.
bool CreateFolderPath(const std::string& folder);
