/*
 * Carries both ends of the watch protocol and the start-up sequence that uses them. The program's
 * side makes two pipes, spawns the watchdog with its ends on fixed descriptors and blocks until
 * the started byte, a closed pipe or the time-out. The write end of the end pipe is then kept in
 * the object and mirrored in a global for the signal handler. The watchdog's side takes its pipes
 * from the environment first, then waits on them, and judges the end by whether a byte can still
 * be read.
 */
#include "platform/companion/crashwatchlink.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

extern char** environ;

namespace qrv::companion {

namespace {

// The descriptors the watchdog finds its pipes on.
constexpr int kChildEndFd = 3;
constexpr int kChildStartedFd = 4;

// Leaves -1 behind, so a second call on the same variable does nothing and cannot close a number
// that was reused meanwhile.
void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// A copy of `fd` at 10 or above, closed on exec: dup2 onto 3 and 4 in the
// child then never meets a descriptor that is already there.
int moveHigh(int fd)
{
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    ::close(fd);
    return high;
}

int pidfdOpen(pid_t pid)
{
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid, 0));
#else
    // ENOSYS is the one error after which WaitForWatchedProgram goes on, with the end pipe alone;
    // other errors make it give up.
    errno = ENOSYS;
    return -1;
#endif
}

// The environment of a started program: ours without `drop`, plus `extra`.
std::vector<std::string> childEnvironment(std::string_view drop, const std::string& extra)
{
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string_view entry(*e);
        // The '=' must follow directly, so a longer name with the same beginning stays:
        // QRV_WATCH_PIPES=3,4 is dropped, QRV_WATCH_PIPES_X=1 is kept.
        if (entry.size() > drop.size() && entry.compare(0, drop.size(), drop) == 0 && entry[drop.size()] == '=')
            continue;
        env.emplace_back(entry);
    }
    if (!extra.empty())
        env.push_back(extra);
    return env;
}

bool spawn(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
           posix_spawn_file_actions_t* actions, pid_t& pid)
{
    // The pointer arrays borrow the strings' storage, so `program`, `args` and `env` must stay
    // unchanged until posix_spawn returns.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A session of its own, and the default signal dispositions and mask.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // Ignored signals and the blocked mask survive an exec; without these resets the child would
    // inherit whatever this program ignores or blocks.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const int rc = ::posix_spawn(&pid, program.c_str(), actions, &attr, argv.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        // posix_spawn returns its error number; it is put in errno because Start reads the reason
        // there.
        errno = rc;
        return false;
    }
    return true;
}

// The end pipe as the termination handler sees it.
volatile sig_atomic_t g_endFd = -1;

// Runs in signal context, so it keeps to async-signal-safe calls. The signal is blocked while its
// handler runs: the raised one stays pending until the return and then ends the process by the
// default action, so a parent sees the usual signal death.
void onTermination(int sig)
{
    const int fd = g_endFd;
    if (fd >= 0) {
        const char byte = 'N';
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
        g_endFd = -1;
    }
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

}  // namespace

// --- the main program's side --------------------------------------------------------

CCrashWatch::~CCrashWatch()
{
    // Closing without a byte reads as a crash on the other side, so a clean exit needs
    // SignalNormalEnd before this.
    closeFd(m_EndFd);
}

bool CCrashWatch::Start(const std::string& watchProgram, const std::string& programPath, std::string& error,
                        int waitMs)
{
    if (m_EndFd >= 0) {
        error = "The watchdog runs already.";
        return false;
    }
    if (watchProgram.empty() || ::access(watchProgram.c_str(), X_OK) != 0) {
        error = "The watchdog program was not found.";
        return false;
    }
    // pipe2 sets close-on-exec at creation, leaving no gap in which another thread could start a
    // program that inherits an end.
    int endPipe[2], startedPipe[2];
    if (::pipe2(endPipe, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (::pipe2(startedPipe, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        ::close(endPipe[0]);
        ::close(endPipe[1]);
        return false;
    }
    // With 0 to 2 in use the pipes may come as 3,4 and 5,6. The child's ends then move to 10 and
    // 11, and the dup2 calls onto 3 and 4 cannot overwrite a source that is still needed.
    int endRead = moveHigh(endPipe[0]);
    int endWrite = endPipe[1];
    int startedRead = startedPipe[0];
    int startedWrite = moveHigh(startedPipe[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The dup2 copies do not carry close-on-exec, so these two survive the exec while the other
    // pipe ends vanish. A write end left in the watchdog would keep the end pipe from ever
    // closing.
    posix_spawn_file_actions_adddup2(&actions, endRead, kChildEndFd);
    posix_spawn_file_actions_adddup2(&actions, startedWrite, kChildStartedFd);
    const std::string variable =
        std::string(kWatchPipesVariable) + "=" + std::to_string(kChildEndFd) + "," + std::to_string(kChildStartedFd);
    pid_t pid = -1;
    // A failed moveHigh is caught here, so it shares the clean-up of a failed spawn.
    const bool started =
        endRead >= 0 && startedWrite >= 0 &&
        spawn(watchProgram, {"-pid:" + std::to_string(::getpid()), programPath},
              childEnvironment(kWatchPipesVariable, variable), &actions, pid);
    // Saved now because the closes below may change errno.
    const int spawnErrno = errno;
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends must be closed here too: with startedWrite still open, a watchdog that died
    // early would not close the pipe, and the poll would run to its time-out.
    closeFd(endRead);
    closeFd(startedWrite);
    if (!started) {
        error = std::string("The watchdog could not be started: ") + std::strerror(spawnErrno);
        closeFd(endWrite);
        closeFd(startedRead);
        return false;
    }
    m_Pid = pid;
    m_EndFd = endWrite;

    // The started byte, or the pipe closing when the watchdog gave up.
    pollfd p{startedRead, POLLIN, 0};
    int rc;
    do
        rc = ::poll(&p, 1, waitMs);
    while (rc < 0 && errno == EINTR);
    char byte = 0;
    // poll also returns on a hang-up; the read tells the two apart, giving 1 for the started byte
    // and 0 for a closed pipe.
    const bool answered = rc > 0 && ::read(startedRead, &byte, 1) == 1;
    closeFd(startedRead);
    if (!answered) {
        error = "The watchdog did not answer.";
        return false;
    }
    return true;
}

void CCrashWatch::TreatTerminationSignalsAsNormalEnd()
{
    if (m_EndFd < 0)
        return;
    // Set before the handlers are installed, so the first signal already finds the pipe.
    g_endFd = m_EndFd;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction old {};
        // A signal that is ignored is left alone as well, so a program started under nohup goes on
        // ignoring SIGHUP.
        if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL)
            continue;
        struct sigaction act {};
        act.sa_handler = onTermination;
        sigemptyset(&act.sa_mask);
        ::sigaction(sig, &act, nullptr);
    }
}

void CCrashWatch::SignalNormalEnd()
{
    // Withdrawn before the close: a signal arriving later must not write to a descriptor number
    // that may belong to something else by then.
    g_endFd = -1;
    if (m_EndFd < 0)
        return;
    const char byte = 'N';
    ssize_t n;
    do
        n = ::write(m_EndFd, &byte, 1);
    while (n < 0 && errno == EINTR);
    closeFd(m_EndFd);
}

// --- the watchdog's side ------------------------------------------------------------

WatchPipes TakeWatchPipes()
{
    WatchPipes pipes;
    const char* value = std::getenv(kWatchPipesVariable);
    if (!value)
        return pipes;
    // Copied because the pointer from getenv need not survive unsetenv. The early returns below
    // hand back both fields still at -1, never one pipe without the other.
    const std::string text(value);
    ::unsetenv(kWatchPipesVariable);
    const size_t comma = text.find(',');
    if (comma == std::string::npos)
        return pipes;
    char* end = nullptr;
    const long endFd = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str() + comma)
        return pipes;
    const long startedFd = std::strtol(text.c_str() + comma + 1, &end, 10);
    // Equal numbers are refused because WaitForWatchedProgram closes the started pipe before it
    // waits on the end pipe.
    if (*end != '\0' || endFd < 0 || startedFd < 0 || endFd > INT_MAX || startedFd > INT_MAX || endFd == startedFd)
        return pipes;
    for (long fd : {endFd, startedFd}) {
        const int flags = ::fcntl(int(fd), F_GETFD);
        if (flags < 0)
            return pipes;
        ::fcntl(int(fd), F_SETFD, flags | FD_CLOEXEC);
    }
    pipes.endFd = int(endFd);
    pipes.startedFd = int(startedFd);
    return pipes;
}

WatchResult WaitForWatchedProgram(pid_t pid, const WatchPipes& pipes)
{
    // Starts as Failed, so the early returns report that; `executable` may be filled in by then.
    WatchResult result;
    if (pid <= 0 || !pipes.valid())
        return result;
    const int pidfd = pidfdOpen(pid);
    if (pidfd < 0 && errno != ENOSYS)
        return result;  // gone already, or not ours to see
    // The executable, read while the process runs: the process file
    // descriptor must still be quiet after the read, or the id may already
    // belong to another program.
    char exe[PATH_MAX + 1];
    const ssize_t n = ::readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), exe, PATH_MAX);
    pollfd alive{pidfd, POLLIN, 0};
    if (n > 0 && (pidfd < 0 || ::poll(&alive, 1, 0) == 0))
        result.executable.assign(exe, size_t(n));

    const char byte = 'W';
    if (::write(pipes.startedFd, &byte, 1) != 1) {
        if (pidfd >= 0)
            ::close(pidfd);
        return result;
    }
    ::close(pipes.startedFd);

    // Without process file descriptors (an old kernel) the end pipe alone
    // tells: it closes when the process ends, as no other program holds it.
    pollfd waits[2] = {{pipes.endFd, POLLIN, 0}, {pidfd, POLLIN, 0}};
    int rc;
    do
        rc = ::poll(waits, pidfd >= 0 ? 2 : 1, -1);
    while (rc < 0 && errno == EINTR);
    if (pidfd >= 0)
        ::close(pidfd);
    if (rc < 0)
        return result;
    // The byte wins over the end of the process.
    const int flags = ::fcntl(pipes.endFd, F_GETFL);
    ::fcntl(pipes.endFd, F_SETFL, flags | O_NONBLOCK);
    char got = 0;
    // Reading without blocking matters when the process end woke the poll: a forked child may
    // still hold the write end, and a blocking read would hang. A byte written just before the
    // exit is still in the pipe and gives NormalEnd; 0 (closed) or -1 (empty) gives Crashed.
    ssize_t r;
    do
        r = ::read(pipes.endFd, &got, 1);
    while (r < 0 && errno == EINTR);
    result.outcome = r == 1 ? WatchOutcome::NormalEnd : WatchOutcome::Crashed;
    return result;
}

bool StartDetached(const std::string& program)
{
    if (program.empty())
        return false;
    pid_t pid = -1;
    // The pipe variable is dropped so the new program does not take itself for a watchdog with
    // pipes.
    return spawn(program, {}, childEnvironment(kWatchPipesVariable, {}), nullptr, pid);
}

}  // namespace qrv::companion

#include "platform/companion/companionpaths.h"
#include "platform/companion/runlog.h"

#include <ctime>

namespace qrv::companion {

bool WantCrashWatch(const std::string& platformName)
{
    // An empty value counts as not set, and anything but "0" switches the watchdog on, even "no".
    if (const char* v = std::getenv("QRV_CRASH_WATCH"); v && *v)
        return std::string_view(v) != "0";
    return platformName != "offscreen" && platformName != "minimal";
}

bool StartProgramWatch(const std::string& product, CRunLog& log, CCrashWatch& watch, std::string& error)
{
    const std::string state = UserStateFolder(product);
    if (state.empty()) {
        error = "The state folder cannot be used.";
        return false;
    }
    const std::time_t now = std::time(nullptr);
    PruneRunLogs(state, 14, now);
    char exe[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", exe, PATH_MAX);
    if (n <= 0) {
        error = "The program's own path cannot be read.";
        return false;
    }
    // The log first: the watchdog looks for it under the hour it starts in
    // and the hour before, so the log's hour must not be the later one.
    if (log.Open(state, std::time(nullptr)))
        log.WriteStartLine(product + " started, process " + std::to_string(::getpid()));
    // Reached whether or not the log could be opened; a missing log does not stop the watch.
    if (!watch.Start(FindCompanionProgram("watch"), std::string(exe, size_t(n)), error))
        return false;
    watch.TreatTerminationSignalsAsNormalEnd();
    return true;
}

}  // namespace qrv::companion
