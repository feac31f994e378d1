// The main program's run log: one text file per run in the user's state
// folder, named as the crash watchdog expects (RunLogFileName), so that the
// watchdog can rescue it when the program goes down. It holds what support
// needs after a crash: the start lines (version, system, language), then as
// they happen the documents opened, the commands run, the logger's port and
// answers and the program's warnings. Lines are written as they come, so a
// program that is killed leaves them all behind; the file is bounded: past
// its limit it starts again from the start lines, keeping the latest events.
#pragma once

#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>

namespace qrv::companion {

class CRunLog {
public:
    CRunLog() = default;
    ~CRunLog();
    CRunLog(const CRunLog&) = delete;
    CRunLog& operator=(const CRunLog&) = delete;

    // Opens folder/RunLogFileName(local time of `now`, this process) for
    // appending: mode 0600, never through a link. False when it cannot.
    bool Open(const std::string& folder, std::time_t now);
    bool IsOpen() const { return m_Fd >= 0; }
    const std::string& path() const { return m_Path; }
    // One line with the local time in front, written in one piece (and so
    // whole in the file when the program dies right after).
    void Write(std::string_view line);
    // A line that stays at the top of the log when the log starts again.
    void WriteStartLine(std::string_view line);
    void Close();
    // Size limit of the file in bytes (at least 4 KiB).
    void SetLimit(uint64_t bytes);
    static constexpr uint64_t kDefaultLimit = 512 * 1024;

private:
    void append(std::string_view line, bool startLine);
    void writeAll(const std::string& text);

    std::mutex m_Mutex;
    int m_Fd = -1;
    std::string m_Path;
    std::string m_StartLines;
    uint64_t m_Size = 0;
    uint64_t m_Limit = kDefaultLimit;
};

// The run log of this process, which every part of the program notes its
// events in (null: none, and the notes go nowhere).
void SetProcessRunLog(CRunLog* log);
bool HasProcessRunLog();
// One line in the run log of this process, when it has one.
void NoteInRunLog(std::string_view line);

// Removes the run logs ("Curaval *.txt") of the folder that were last
// written more than `days` days before `now`; the number removed.
int PruneRunLogs(const std::string& folder, int days, std::time_t now);

}  // namespace qrv::companion
