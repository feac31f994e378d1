#include "platform/companion/companionpaths.h"

#include "identity/productidentity.h"
#include "identity/programfolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace qrv::companion {

namespace {

bool isFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isExecutable(const std::string& path)
{
    return isFile(path) && ::access(path.c_str(), X_OK) == 0;
}

// A product name is one path component.
std::string folderName(const std::string& product)
{
    std::string name = product.empty() ? std::string(kDefaultProduct) : product;
    for (char& c : name)
        if (c == '/' || c == '\0')
            c = '_';
    if (name == "." || name == "..")
        name = kDefaultProduct;
    return name;
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

}  // namespace

bool EnsurePrivateFolder(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return false;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    // Opened without following a link, then checked through the descriptor.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
    if (ok && (st.st_mode & 077) != 0)
        ok = ::fchmod(fd, st.st_mode & 0700) == 0;
    ::close(fd);
    return ok;
}

std::string UserStateFolder(const std::string& product)
{
    std::string base;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/')
            return {};
        base = std::string(home) + "/.local";
        ::mkdir(base.c_str(), 0700);
        base += "/state";
    }
    ::mkdir(base.c_str(), 0700);
    const std::string folder = base + "/" + folderName(product);
    return EnsurePrivateFolder(folder) ? folder : std::string();
}

std::string ReportFolder(const std::string& product)
{
    const std::string state = UserStateFolder(product);
    if (state.empty())
        return {};
    const std::string folder = state + "/Reports";
    return EnsurePrivateFolder(folder) ? folder : std::string();
}

int CreatePrivateFile(const std::string& path)
{
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

bool CopyToNewFile(const std::string& from, const std::string& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    const int out = CreatePrivateFile(to);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        if (!writeAll(out, buf, size_t(n))) {
            ok = false;
            break;
        }
    }
    ok = ::fsync(out) == 0 && ok;
    ok = ::close(out) == 0 && ok;
    ::close(in);
    if (!ok)
        ::unlink(to.c_str());
    return ok;
}

std::string RunLogFileName(const std::tm& local, unsigned pid)
{
    char name[96];
    std::snprintf(name, sizeof name, "Curaval %03d.%02u.%u.txt", local.tm_yday, unsigned(local.tm_hour), pid);
    return name;
}

std::string RescuedLogSuffix(const std::tm& utc)
{
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, "-%02u%02u%02u-%02u%02u%u", unsigned(utc.tm_hour), unsigned(utc.tm_min),
                  unsigned(utc.tm_sec), unsigned(utc.tm_mday), unsigned(utc.tm_mon + 1), unsigned(utc.tm_year + 1900));
    return suffix;
}

std::string ModuleFolder()
{
    const std::string own = ProgramFolder();
    if (!own.empty() && isFile(ModulePathIn(own, kIdentityLibraryFile)))
        return own;
    const std::string installed = QRV_MODULE_INSTALL_DIR;
    if (isFile(ModulePathIn(installed, kIdentityLibraryFile)))
        return installed;
    return own;
}

std::string FindCompanionProgram(const std::string& fileName)
{
    if (fileName.empty() || fileName.find('/') != std::string::npos)
        return {};
    for (const std::string& folder : {ProgramFolder(), std::string(QRV_COMPANION_INSTALL_DIR)}) {
        const std::string path = ModulePathIn(folder, fileName);
        if (!path.empty() && isExecutable(path))
            return path;
    }
    return {};
}

}  // namespace qrv::companion
