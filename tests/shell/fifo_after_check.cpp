// Preloaded into a file-manager helper: right after the helper examines the
// path named by QRV_FIFO_AFTER_CHECK, the file there is replaced by a named
// pipe with no writer, as another program could do between a check of the
// path and its open. A helper that opened the path blindly would wait for ever.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<bool> g_swapped{false};

void swapAfterCheck(const char* path)
{
    const char* target = std::getenv("QRV_FIFO_AFTER_CHECK");
    if (!target || !path || std::strcmp(path, target) != 0 || g_swapped.exchange(true))
        return;
    const int saved = errno;
    ::unlink(path);
    ::mkfifo(path, 0600);
    errno = saved;
}

}  // namespace

extern "C" int stat(const char* path, struct stat* st)
{
    using Stat = int (*)(const char*, struct stat*);
    static const Stat real = reinterpret_cast<Stat>(::dlsym(RTLD_NEXT, "stat"));
    const int rc = real(path, st);
    swapAfterCheck(path);
    return rc;
}

extern "C" int stat64(const char* path, struct stat64* st)
{
    using Stat = int (*)(const char*, struct stat64*);
    static const Stat real = reinterpret_cast<Stat>(::dlsym(RTLD_NEXT, "stat64"));
    const int rc = real(path, st);
    swapAfterCheck(path);
    return rc;
}
