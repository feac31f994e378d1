#include "platform/file/folder.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qrv {

FolderFile::FolderFile(const Folder& folder, const std::string& name)
    : m_dirFd(folder.descriptor()), m_name(name), m_target(folder.path() / name)
{
    if (m_dirFd < 0)
        throw FileError(EBADF, m_target.string(), "cannot create");
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        throw FileError(EINVAL, m_target.string(), "cannot create");
    struct stat st {};
    if (::fstatat(m_dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        ((st.st_mode & 0222) == 0 || ::faccessat(m_dirFd, name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0))
        throw FileError(EACCES, m_target.string(), "write-protected");
    std::random_device rd;
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".%x-%08x.tmp", unsigned(::getpid()), unsigned(rd()));
        m_tempName = "." + name + suffix;
        const int fd = ::openat(m_dirFd, m_tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            throw FileError(errno, (folder.path() / m_tempName).string(), "cannot create");
        }
        // Held until the rename or the removal, as a save of a path does.
        ::flock(fd, LOCK_EX | LOCK_NB);
        // The file just made, opened again by its descriptor: whatever its
        // name comes to mean meanwhile.
        if (!m_file.open("/proc/self/fd/" + std::to_string(fd), File::Write)) {
            const int error = m_file.lastError();
            ::unlinkat(m_dirFd, m_tempName.c_str(), 0);
            ::close(fd);
            throw FileError(error, (folder.path() / m_tempName).string(), "cannot open");
        }
        m_fd = fd;
        m_file.setDisplayPath(m_target);
        return;
    }
    throw FileError(EEXIST, (folder.path() / m_tempName).string(), "cannot create");
}

FolderFile::~FolderFile()
{
    if (!m_done) {
        try {
            m_file.close();
        } catch (...) {
        }
        if (m_fd >= 0)
            ::unlinkat(m_dirFd, m_tempName.c_str(), 0);
    }
    if (m_fd >= 0)
        ::close(m_fd);
}

void FolderFile::commit()
{
    m_file.sync();
    // Keep the permissions of the file being replaced.
    struct stat st {};
    if (::fstatat(m_dirFd, m_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
        ::fchmod(m_fd, st.st_mode & 07777);
    m_file.close();
    // A rename replaces whatever has the name (a link too), never what a link points to.
    if (::renameat(m_dirFd, m_tempName.c_str(), m_dirFd, m_name.c_str()) != 0)
        throw FileError(errno, m_target.string(), "cannot replace");
    m_done = true;
    ::close(m_fd);
    m_fd = -1;
#ifndef QRV_FILE_NO_SYNC
    ::fsync(m_dirFd);
#endif
}

Folder::~Folder() { close(); }

Folder::Folder(Folder&& other) noexcept { *this = std::move(other); }

Folder& Folder::operator=(Folder&& other) noexcept
{
    if (this != &other) {
        close();
        m_fd = other.m_fd;
        m_lastError = other.m_lastError;
        m_path = std::move(other.m_path);
        m_failed = std::move(other.m_failed);
        other.m_fd = -1;
    }
    return *this;
}

void Folder::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool Folder::open(const std::filesystem::path& base, const std::filesystem::path& relative, bool create)
{
    close();
    m_lastError = 0;
    m_failed.clear();
    m_path = base;
    int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        m_lastError = errno;
        m_failed = base;
        return false;
    }
    for (const std::filesystem::path& part : relative) {
        const std::string name = part.string();
        if (name.empty() || name == "." || name == "/")
            continue;
        m_path /= part;
        if (name == "..") {
            ::close(fd);
            m_lastError = EINVAL;
            m_failed = m_path;
            return false;
        }
        if (create && ::mkdirat(fd, name.c_str(), 0777) != 0 && errno != EEXIST) {
            m_lastError = errno;
            m_failed = m_path;
            ::close(fd);
            return false;
        }
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        ::close(fd);
        if (next < 0) {
            // A link, or a file that is no folder, is not entered.
            m_lastError = error == ELOOP ? ENOTDIR : error;
            m_failed = m_path;
            return false;
        }
        fd = next;
    }
    m_fd = fd;
    return true;
}

std::filesystem::path Folder::currentPath() const
{
    if (m_fd < 0)
        return m_path;
    std::error_code ec;
    const auto now = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(m_fd), ec);
    return ec || now.empty() || now.native().find(" (deleted)") != std::string::npos ? m_path : now;
}

std::vector<std::string> Folder::names() const
{
    std::vector<std::string> out;
    if (m_fd < 0)
        return out;
    const int fd = ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return out;
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return out;
    }
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..")
            out.push_back(name);
    }
    ::closedir(d);
    return out;
}

ReplaceLock::ReplaceLock(const std::filesystem::path& target)
    : m_folder(target.has_parent_path() ? target.parent_path() : std::filesystem::path("."))
{
    acquire();
}

void ReplaceLock::acquire()
{
    if (m_fd >= 0)
        return;
    const int fd = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    int rc;
    while ((rc = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
        ::close(fd);
        return;
    }
    m_fd = fd;
}

void ReplaceLock::release()
{
    if (m_fd >= 0)
        ::close(m_fd);  // also releases the lock
    m_fd = -1;
}

}  // namespace qrv
