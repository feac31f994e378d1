// Preloaded into a writer to stand for a file system that refuses flock (as
// some network file systems do).
#include <cerrno>

extern "C" int flock(int, int)
{
    errno = ENOLCK;
    return -1;
}
