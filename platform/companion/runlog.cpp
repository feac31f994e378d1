/*
 * Appends time-stamped lines to a size-bounded log file and lets the whole process reach it
 * through a global pointer. Lines pass through one routine that holds the mutex, stamps and
 * shortens the text, remembers start lines in memory and empties the file when the limit would be
 * passed. Lines written before a successful Open or after Close are dropped silently. The global
 * pointer does not own the log.
 */
#include "platform/companion/runlog.h"

#include "platform/companion/companionpaths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <algorithm>
#include <cerrno>

namespace qrv::companion {

namespace {

std::atomic<CRunLog*> g_processLog{nullptr};

}  // namespace

void SetProcessRunLog(CRunLog* log) { g_processLog.store(log); }

bool HasProcessRunLog()
{
    const CRunLog* log = g_processLog.load();
    return log && log->IsOpen();
}

void NoteInRunLog(std::string_view line)
{
    if (CRunLog* log = g_processLog.load())
        log->Write(line);
}

CRunLog::~CRunLog()
{
    CRunLog* self = this;
    // Clears the pointer only when it names this log, so another log set later stays in place. The
    // call may overwrite its first argument, hence the local copy.
    g_processLog.compare_exchange_strong(self, nullptr);
    Close();
}

bool CRunLog::Open(const std::string& folder, std::time_t now)
{
    std::lock_guard lock(m_Mutex);
    if (m_Fd >= 0 || folder.empty())
        return m_Fd >= 0;
    std::tm local{};
    ::localtime_r(&now, &local);
    const std::string path = folder + "/" + RunLogFileName(local, unsigned(::getpid()));
    // After a truncation O_APPEND makes the next write land at offset 0; without it the old offset
    // would leave a hole of zero bytes.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat st {};
    // O_NOFOLLOW stops links only; this also refuses pipes, devices and files of another user.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return false;
    }
    m_Fd = fd;
    m_Path = path;
    m_Size = uint64_t(st.st_size);
    return true;
}

void CRunLog::SetLimit(uint64_t bytes)
{
    std::lock_guard lock(m_Mutex);
    m_Limit = std::max<uint64_t>(bytes, 4096);
}

void CRunLog::Write(std::string_view line) { append(line, false); }

void CRunLog::WriteStartLine(std::string_view line) { append(line, true); }

void CRunLog::append(std::string_view line, bool startLine)
{
    std::lock_guard lock(m_Mutex);
    if (m_Fd < 0)
        return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%H:%M:%S ", &local);
    // One event is one line of reasonable length.
    constexpr size_t kLongestLine = 2000;
    std::string text = stamp;
    text.append(line.substr(0, kLongestLine));
    if (line.size() > kLongestLine)
        text += "...";
    if (text.empty() || text.back() != '\n')
        text += '\n';
    // At the default limit of 524288 bytes, start lines are remembered until they reach 131072.
    if (startLine && m_StartLines.size() < m_Limit / 4)
        m_StartLines += text;
    // With 524200 bytes in the file, a line of 100 would make 524300 and empties it first. If the
    // truncation fails, the line is appended past the limit.
    if (m_Size + text.size() > m_Limit && ::ftruncate(m_Fd, 0) == 0) {
        // Started again: the start lines, then the latest events.
        m_Size = 0;
        writeAll(m_StartLines);
        writeAll(std::string(stamp) + "(earlier lines left out: the log reached its size limit)\n");
        if (startLine)
            return;
    }
    writeAll(text);
}

// The caller holds m_Mutex. Short writes are continued; on an error the rest is dropped, and
// m_Size counts only what was written.
void CRunLog::writeAll(const std::string& text)
{
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(m_Fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        data += n;
        left -= size_t(n);
        m_Size += uint64_t(n);
    }
}

void CRunLog::Close()
{
    std::lock_guard lock(m_Mutex);
    if (m_Fd >= 0)
        ::close(m_Fd);
    m_Fd = -1;
}

int PruneRunLogs(const std::string& folder, int days, std::time_t now)
{
    DIR* dir = folder.empty() ? nullptr : ::opendir(folder.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    const int dfd = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() < 12 || name.compare(0, 8, "Curaval ") != 0 || name.compare(name.size() - 4, 4, ".txt") != 0)
            continue;
        struct stat st {};
        if (::fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        // For 14 days the bound is 1209600 seconds; a file exactly that old stays.
        if (now - st.st_mtime > std::time_t(days) * 86400 && ::unlinkat(dfd, name.c_str(), 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

}  // namespace qrv::companion
