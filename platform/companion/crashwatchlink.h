// The link between the main program and its crash watchdog `watch`.
//
// The main program starts the watchdog with the command line "-pid:<its
// process id> <its executable path>" and two inherited pipes, named to the
// watchdog by the environment variable QRV_WATCH_PIPES ("<end fd>,<started
// fd>"):
//  - the end pipe: the program keeps the write end (closed on exec, so no
//    other program it starts holds it). One byte written to it means the
//    program ends normally; the pipe closing without that byte means the
//    program went down another way.
//  - the started pipe: the watchdog writes one byte to it once it holds a
//    process file descriptor of the program (safe against a reused process
//    id) and is about to wait.
// The watchdog waits for the first of {a byte on the end pipe, the end of
// the process}; when both are there, the byte wins.
//
// The program writes its run log meanwhile (RunLogFileName in its state
// folder), which the watchdog rescues into the report folder after a crash.
#pragma once

#include <sys/types.h>

#include <string>

namespace qrv::companion {

inline constexpr const char kWatchPipesVariable[] = "QRV_WATCH_PIPES";

// The main program's side.
class CCrashWatch {
public:
    CCrashWatch() = default;
    ~CCrashWatch();
    CCrashWatch(const CCrashWatch&) = delete;
    CCrashWatch& operator=(const CCrashWatch&) = delete;

    // Starts `watchProgram` for this process and `programPath`, in a
    // session of its own (closing the terminal does not end it), and waits
    // up to `waitMs` for it to say that it watches. False, with a reason,
    // when it could not be started or did not answer in time (it is then
    // left to end by itself when the end pipe closes).
    bool Start(const std::string& watchProgram, const std::string& programPath, std::string& error, int waitMs = 3000);
    // Tells the watchdog that the program ends normally; nothing when no
    // watchdog was started. Call once, on the clean way out.
    void SignalNormalEnd();
    // An end asked for from outside (SIGTERM at log-out, SIGINT or SIGHUP
    // from a terminal) is no crash: for each of these signals that has no
    // handler of the program's own, the byte is written before the signal
    // ends the program as it would have.
    void TreatTerminationSignalsAsNormalEnd();
    pid_t watchPid() const { return m_Pid; }

private:
    int m_EndFd = -1;
    pid_t m_Pid = -1;
};

// The watchdog's side.
struct WatchPipes {
    int endFd = -1;
    int startedFd = -1;
    bool valid() const { return endFd >= 0 && startedFd >= 0; }
};
// The two pipes named by QRV_WATCH_PIPES, when both are open descriptors;
// the variable is removed and both are marked close-on-exec, so programs the
// watchdog starts inherit neither.
WatchPipes TakeWatchPipes();

enum class WatchOutcome {
    NormalEnd,  // the byte came: nothing to do
    Crashed,    // the process ended, or the end pipe closed, without it
    Failed,     // something could not be opened or waited for
};

struct WatchResult {
    WatchOutcome outcome = WatchOutcome::Failed;
    // The executable of the watched process, read while it ran (its
    // /proc/<pid>/exe); empty when it could not be read then.
    std::string executable;
};

// Opens a process file descriptor of `pid`, records its executable, writes
// the started byte and waits without time-out. Failed when the process or
// the pipes cannot be had, as the caller then rescues just the same.
WatchResult WaitForWatchedProgram(pid_t pid, const WatchPipes& pipes);

// Starts `program` with no arguments, in a session of its own, without
// waiting for it; false when it could not be started.
bool StartDetached(const std::string& program);

}  // namespace qrv::companion

namespace qrv::companion {

class CRunLog;

// Whether the program starts its watchdog: QRV_CRASH_WATCH=0 or 1 decides
// when set; otherwise not on the "offscreen" and "minimal" platforms, where
// nobody would see the page or the report sender.
bool WantCrashWatch(const std::string& platformName);

// The main program's start: opens its run log in the product's state folder
// (run logs older than two weeks are removed first), starts the watchdog
// found beside the program (or where the companions are installed) for this
// process, and lets termination signals count as a normal end. False, with
// a reason, when the watchdog did not start; the log may still be open.
bool StartProgramWatch(const std::string& product, CRunLog& log, CCrashWatch& watch, std::string& error);

}  // namespace qrv::companion
