// Sending the settings record to the logger: the checks made before anything
// is sent, the sequence of writes with a status line per step, and what the
// sequence reports to whoever shows its progress.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qrv::logger {

class CLoggerSettings;

// Longest names the logger keeps (characters).
constexpr size_t kPaintTypeNameLength = 11;
constexpr size_t kBatchNameLength = 10;
constexpr size_t kDescriptionLength = 100;

// Texts of the write that the language tables add.
enum : int {
    IDS_WRITE_SETUP_FAILED = 57100,
    IDS_WRITE_START_TEMP_FAILED = 57101,
    IDS_WRITE_START_TIME_FAILED = 57102,
    IDS_WRITE_BATCH_NAME_FAILED = 57103,
    IDS_WRITE_START_MODE_FAILED = 57104,
    IDS_WRITE_PAINT_COUNT_FAILED = 57105,
    IDS_WRITE_REFUSED = 57106,
    IDS_WRITE_NOT_CONFIRMED = 57107,
    IDS_WRITE_BAD_PAINT_NAME = 57108,
    IDS_WRITE_BAD_BATCH_NAME = 57109,
    IDS_WRITE_BAD_DESCRIPTION = 57110,
    IDS_WRITE_NOTHING_SENT = 57111,
    IDS_WRITE_STATUS_FAILED = 57112,
};

// What the write tells whoever shows its progress; called on the thread the
// write runs on.
class ISettingsWriteProgress {
public:
    virtual ~ISettingsWriteProgress() = default;
    virtual void ResetProgress(int range) = 0;
    virtual void StepProgress() = 0;
    virtual bool IsCancelRequested() const = 0;
    virtual void StatusLine(const std::string& line) = 0;
    // The write failed; the text says why.
    virtual void ReportError(const std::string& text) = 0;
    // Things the user should know although the write went on (one text,
    // lines included).
    virtual void ShowWarnings(const std::string& text) = 0;
};

// How the last write ended, kept by the link.
struct CSettingsWriteReport {
    bool m_bCancelled = false;
    bool m_bFailed = false;
    int32_t m_nResult = 0;  // facade result of the call that failed, 0 none
    std::vector<std::string> m_Lines;
    std::vector<std::string> m_Warnings;
    std::string m_strError;
};

// Cuts the user's names to what the logger keeps (paint types, batch names,
// description) and checks that the logger can hold every character. Empty
// when the record may be sent, else the text that says which name cannot.
std::string PrepareSettingsForWrite(CLoggerSettings& settings);

// The first `count` characters of a UTF-8 text.
std::string CutToCharacters(const std::string& text, size_t count);

}  // namespace qrv::logger
