/*
 * Wraps a file descriptor with one buffer that holds either read-ahead or pending writes, and
 * builds on it a save that replaces a file in one step. m_writing tells which use the buffer is
 * in, and m_pos is the caller's position, which can differ from the kernel's. Reading and seeking
 * flush pending writes first. AtomicFile writes to a locked temporary file beside the target and
 * renames it over the target in commit(); without a commit its destructor removes the temporary
 * file and the target stays as it was.
 */
#include "platform/file/file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qrv {

FileError::FileError(int osError, std::string path, const std::string& what)
    : std::runtime_error(what + ": " + path + ": " + std::strerror(osError)), m_osError(osError), m_path(std::move(path))
{
}

File::File(const std::filesystem::path& path, Mode mode)
{
    if (!open(path, mode))
        throw FileError(m_lastError, path.string(), "cannot open");
}

File::~File()
{
    // A destructor must not throw, so a failed last write is lost here; call close() or sync()
    // first to learn of it.
    try {
        close();
    } catch (...) {
    }
}

File::File(File&& o) noexcept { *this = std::move(o); }

File& File::operator=(File&& o) noexcept
{
    if (this != &o) {
        try {
            close();
        } catch (...) {
        }
        m_fd = o.m_fd;
        m_lastError = o.m_lastError;
        m_mode = o.m_mode;
        m_path = std::move(o.m_path);
        m_displayPath = std::move(o.m_displayPath);
        m_pos = o.m_pos;
        // The buffer moves along with any bytes not yet written, so pending output is not lost;
        // the source is left without buffer or descriptor and frees nothing.
        m_buf = o.m_buf;
        m_bufStart = o.m_bufStart;
        m_bufEnd = o.m_bufEnd;
        m_readAhead = o.m_readAhead;
        m_writing = o.m_writing;
        o.m_fd = -1;
        o.m_buf = nullptr;
        o.m_bufStart = o.m_bufEnd = 0;
        o.m_writing = false;
    }
    return *this;
}

bool File::open(const std::filesystem::path& path, Mode mode)
{
    // Can throw when pending writes of the file open before cannot be written.
    close();
    int flags = O_CLOEXEC;
    switch (mode) {
    case Read: flags |= O_RDONLY; break;
    case Write: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    // Unlike Write, this neither creates nor empties the file, so it must exist already.
    case ReadWrite: flags |= O_RDWR; break;
    }
    // Opened without waiting (a named pipe put where the file was would hold
    // the open until a writer came) and judged by what was opened, not by
    // the path: only a regular file is read or written.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK, 0666);
    if (fd < 0) {
        m_lastError = errno == ENXIO ? EINVAL : errno;  // a pipe without a reader
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        m_lastError = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return false;
    }
    if (const int fl = ::fcntl(fd, F_GETFL); fl != -1)
        ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    m_fd = fd;
    m_mode = mode;
    m_path = path;
    m_pos = 0;
    m_lastError = 0;
    return true;
}

void File::close()
{
    if (m_fd < 0)
        return;
    std::string err;
    int code = 0;
    // A write error is held back until the descriptor and the buffer are released, so the object
    // is closed even when this throws, and a second call does nothing.
    try {
        flushWrite();
    } catch (const FileError& e) {
        code = e.osError();
    }
    ::close(m_fd);
    m_fd = -1;
    delete[] m_buf;
    m_buf = nullptr;
    m_bufStart = m_bufEnd = 0;
    if (code)
        throw FileError(code, m_path.string(), "cannot write");
}

uint64_t File::length() const
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        throw FileError(errno, m_path.string(), "cannot read the size of");
    uint64_t len = uint64_t(st.st_size);
    // Pending bytes are not in the file's size yet. For a file of 100 bytes with 20 more appended
    // in the buffer, m_pos is 120 and so is the result; pending bytes in the middle leave it at
    // 100.
    if (m_writing) {
        const uint64_t end = m_pos;
        if (end > len)
            len = end;
    }
    return len;
}

void File::seek(uint64_t position)
{
    // Must come first: pending bytes belong at the old position and would be lost once the buffer
    // is reset.
    flushWrite();
    m_bufStart = m_bufEnd = 0;
    if (::lseek(m_fd, off_t(position), SEEK_SET) < 0)
        throw FileError(errno, m_path.string(), "cannot seek in");
    m_pos = position;
}

void File::fillBuffer()
{
    if (!m_buf)
        m_buf = new char[kBufferSize];
    ssize_t n;
    do {
        // The amount doubles with each fill up to kBufferSize, so scattered small reads stay cheap
        // while sequential ones soon fill the whole buffer. At the end of the file m_bufEnd
        // becomes 0, which read() takes as its stop.
        n = ::read(m_fd, m_buf, m_readAhead);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        throw FileError(errno, m_path.string(), "cannot read");
    m_bufStart = 0;
    m_bufEnd = size_t(n);
    m_readAhead = std::min(m_readAhead * 2, kBufferSize);
}

// Goes on after short reads, so a result below `count` means the end of the file was reached;
// errors throw.
size_t File::read(void* buffer, size_t count)
{
    flushWrite();
    auto* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < count) {
        if (m_bufStart < m_bufEnd) {
            const size_t n = std::min(count - done, m_bufEnd - m_bufStart);
            std::memcpy(out + done, m_buf + m_bufStart, n);
            m_bufStart += n;
            done += n;
            continue;
        }
        const size_t want = count - done;
        // The buffer is used up at this point, so reading past it keeps the bytes in order.
        if (want >= kBufferSize) {
            // Large reads go straight into the caller's buffer.
            ssize_t n;
            do {
                n = ::read(m_fd, out + done, want);
            } while (n < 0 && errno == EINTR);
            if (n < 0)
                throw FileError(errno, m_path.string(), "cannot read");
            if (n == 0)
                break;
            done += size_t(n);
            m_readAhead = kSmallReadAhead;
            continue;
        }
        fillBuffer();
        if (m_bufEnd == 0)
            break;
    }
    m_pos += done;
    return done;
}

void File::flushWrite()
{
    if (!m_writing)
        return;
    size_t off = 0;
    while (off < m_bufEnd) {
        const ssize_t n = ::write(m_fd, m_buf + off, m_bufEnd - off);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int e = errno;
            // The pending bytes are given up on an error, part of them perhaps written already.
            // Otherwise close() would try the same write again.
            m_bufEnd = 0;
            m_writing = false;
            throw FileError(e, m_path.string(), "cannot write");
        }
        off += size_t(n);
    }
    m_bufEnd = 0;
    m_writing = false;
}

void File::write(const void* buffer, size_t count)
{
    // Say a fill read 4096 bytes from the start and the caller took 10: the kernel stands at 4096
    // but m_pos is 10, and without the seek the write would land 4086 bytes too far on.
    if (!m_writing && m_bufStart < m_bufEnd) {
        // Drop read-ahead: put the kernel position back where the caller is.
        if (::lseek(m_fd, off_t(m_pos), SEEK_SET) < 0)
            throw FileError(errno, m_path.string(), "cannot seek in");
        m_bufStart = m_bufEnd = 0;
    }
    if (!m_buf)
        m_buf = new char[kBufferSize];
    const auto* in = static_cast<const char*>(buffer);
    if (count >= kBufferSize) {
        // Earlier small writes go out before the large one, which bypasses the buffer, so the
        // order in the file is kept.
        flushWrite();
        size_t off = 0;
        while (off < count) {
            const ssize_t n = ::write(m_fd, in + off, count - off);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                throw FileError(errno, m_path.string(), "cannot write");
            }
            off += size_t(n);
        }
        m_pos += count;
        return;
    }
    if (m_bufEnd + count > kBufferSize)
        flushWrite();
    std::memcpy(m_buf + m_bufEnd, in, count);
    m_bufEnd += count;
    m_bufStart = 0;
    m_writing = true;
    m_pos += count;
}

void File::flush() { flushWrite(); }

void File::sync()
{
    // fsync covers only what the kernel has, so the buffer must be written first. With
    // QRV_FILE_NO_SYNC defined this is all that happens.
    flushWrite();
#ifndef QRV_FILE_NO_SYNC
    if (::fsync(m_fd) != 0)
        throw FileError(errno, m_path.string(), "cannot sync");
#endif
}

namespace {

// Whether `name` is a temporary file of a save of `target`: "." + the
// target's name + "." + eight hexadecimal digits + ".tmp" (what earlier
// versions wrote), or "." + the target's name + "." + the writer's process id
// and eight hexadecimal digits, both in hexadecimal and joined by "-", +
// ".tmp". The owner's process id is handed back (0 when the name holds none).
bool isTemporaryOf(const std::string& name, const std::string& target, pid_t& owner)
{
    const std::string prefix = "." + target + ".";
    owner = 0;
    if (name.size() < prefix.size() + 12 || name.compare(0, prefix.size(), prefix) != 0
        || name.compare(name.size() - 4, 4, ".tmp") != 0)
        return false;
    // For the target "a.txt", the name ".a.txt.1f4-0000beef.tmp" leaves "1f4-0000beef" here: owner
    // 0x1f4, which is 500, and the random part "0000beef". Without a dash the whole middle is the
    // random part.
    const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    const size_t dash = middle.find('-');
    const std::string random = dash == std::string::npos ? middle : middle.substr(dash + 1);
    const std::string pid = dash == std::string::npos ? std::string() : middle.substr(0, dash);
    auto hex = [](const std::string& digits, size_t most) {
        if (digits.empty() || digits.size() > most)
            return false;
        for (char c : digits)
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return false;
        return true;
    };
    if (random.size() != 8 || !hex(random, 8))
        return false;
    if (dash != std::string::npos) {
        if (!hex(pid, 8))
            return false;
        // At most eight digits always fit unsigned long; values above 7fffffff turn negative in a
        // 32-bit pid_t and are refused below.
        owner = pid_t(std::stoul(pid, nullptr, 16));
        if (owner <= 0)
            return false;
    }
    return true;
}

// Whether a process of that id runs on this machine.
bool processRuns(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

// Removes the temporary files that saves of `target` left behind when they
// were killed. A temporary file that a live program is still writing stays:
// its writer holds a lock on it from its creation to its rename, and its name
// carries the writer's process id for the moment before the lock is taken.
void removeLeftTemporaries(const std::filesystem::path& folder, const std::string& target)
{
    std::error_code ec;
    // A folder that cannot be listed just ends the loop, since the clean-up must not stop a save.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        pid_t owner = 0;
        if (!isTemporaryOf(name, target, owner) || !it->is_regular_file(ec) || it->is_symlink(ec))
            continue;
        // This process counts as running too, so another save of the same target within this
        // program keeps its file.
        if (owner != 0 && processRuns(owner))
            continue;
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        // Getting the lock at once means no writer holds the file. For names without a process id
        // this is the only test.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(it->path().c_str());
        ::close(fd);  // also releases the lock
    }
}

}  // namespace

// Follows links by hand so that the later rename replaces the file a link points to and not the
// link. A relative link counts from its own folder: /a/link to "../b/f" gives /a/../b/f,
// normalised to /b/f. A dangling link yields the missing file, which the save then creates. The
// bound of 40 ends circular links.
std::filesystem::path resolveSaveTarget(const std::filesystem::path& path)
{
    std::filesystem::path p = path;
    std::error_code ec;
    for (int depth = 0; depth < 40 && std::filesystem::is_symlink(p, ec); ++depth) {
        const std::filesystem::path to = std::filesystem::read_symlink(p, ec);
        if (ec)
            break;
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    return p.lexically_normal();
}

bool isWriteProtected(const std::filesystem::path& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // The mode bits are tested separately because root passes the access check even on a file
    // without write permission for anyone. A missing file is not protected.
    return (st.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
}

AtomicFile::AtomicFile(const std::filesystem::path& target) : m_target(resolveSaveTarget(target))
{
    if (isWriteProtected(m_target))
        throw FileError(EACCES, m_target.string(), "write-protected");
    std::random_device rd;
    // A bare file name has an empty parent path, hence ".". The temporary file must share the
    // target's folder because rename does not work across file systems.
    const auto folder = m_target.has_parent_path() ? m_target.parent_path() : std::filesystem::path(".");
    removeLeftTemporaries(folder, m_target.filename().string());
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".%x-%08x.tmp", unsigned(::getpid()), unsigned(rd()));
        m_temp = folder / ("." + m_target.filename().string() + suffix);
        // O_EXCL makes an existing name fail with EEXIST, which leads to another random suffix;
        // other errors end the attempts at once.
        const int fd = ::open(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // Held until the rename or the removal: another program's save of
            // the same file sees a temporary file that is being written.
            ::flock(fd, LOCK_EX | LOCK_NB);
            // Opens the same file a second time by its path. The lock belongs to the first
            // descriptor, so it outlasts m_file's close in commit(). On failure the clean-up is
            // done by hand, as a constructor that throws runs no destructor.
            if (!m_file.open(m_temp, File::Write)) {
                const int error = m_file.lastError();
                ::unlink(m_temp.c_str());
                ::close(fd);
                throw FileError(error, m_temp.string(), "cannot open");
            }
            m_lockFd = fd;
            m_file.setDisplayPath(m_target);
            return;
        }
        if (errno != EEXIST)
            throw FileError(errno, m_temp.string(), "cannot create");
    }
    throw FileError(EEXIST, m_temp.string(), "cannot create");
}

AtomicFile::~AtomicFile()
{
    // Also reached after a commit() that threw before its rename succeeded, so a failed save
    // leaves no temporary file.
    if (!m_done) {
        try {
            m_file.close();
        } catch (...) {
        }
        ::unlink(m_temp.c_str());
    }
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

void AtomicFile::commit()
{
    // The data must be on disk before the rename; otherwise a power failure could leave the
    // target's name on incomplete contents.
    m_file.sync();
    // Keep the permissions of the file being replaced.
    struct stat st {};
    // For a new target there is nothing to copy, and the temporary file keeps its creation mode of
    // 0666 less the umask.
    if (::stat(m_target.c_str(), &st) == 0)
        ::chmod(m_temp.c_str(), st.st_mode & 07777);
    // Closed before the rename so that a late write error throws while the old target is still in
    // place.
    m_file.close();
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0)
        throw FileError(errno, m_target.string(), "cannot replace");
    m_done = true;
    ::close(m_lockFd);  // the lock was on the temporary file, now the target
    m_lockFd = -1;
    const auto folder = m_target.has_parent_path() ? m_target.parent_path() : std::filesystem::path(".");
#ifndef QRV_FILE_NO_SYNC
    // The rename is a change of the folder, which needs its own fsync to survive a power failure.
    // Errors are ignored because the target is already replaced.
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
#else
    (void)folder;
#endif
}

bool isRegularFile(const std::filesystem::path& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Gives 0 for a regular file, else an errno value; pipes, devices and the like get EINVAL, as in
// File::open.
int whyNotRegularFile(const std::filesystem::path& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno ? errno : ENOENT;
    if (S_ISREG(st.st_mode))
        return 0;
    return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
}

// stat follows links, so a link whose target is missing counts as not existing, and so does a path
// that cannot be reached.
bool pathExists(const std::filesystem::path& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace qrv
