// The main program's run log: one text file per run in the user's state
// folder, named as the crash watchdog expects (RunLogFileName), so that the
// watchdog can rescue it when the program goes down.
#pragma once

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
    void Close();

private:
    std::mutex m_Mutex;
    int m_Fd = -1;
    std::string m_Path;
};

// Removes the run logs ("Curaval *.txt") of the folder that were last
// written more than `days` days before `now`; the number removed.
int PruneRunLogs(const std::string& folder, int days, std::time_t now);

}  // namespace qrv::companion
