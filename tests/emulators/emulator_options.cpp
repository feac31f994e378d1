#include "tests/emulators/emulator_options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <pthread.h>
#include <signal.h>

namespace qrv::emu {
namespace {

sigset_t StopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

bool ParseNumber(const std::string& text, long low, long high, long& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < low || v > high)
        return false;
    value = v;
    return true;
}

bool ParseVersion(const std::string& text, int& major, int& minor)
{
    const size_t dot = text.find('.');
    long a = 0, b = 0;
    if (!ParseNumber(text.substr(0, dot), 0, 99, a))
        return false;
    if (dot != std::string::npos && !ParseNumber(text.substr(dot + 1), 0, 99, b))
        return false;
    major = int(a);
    minor = int(b);
    return true;
}

int RefuseOption(const char* program, const char* usage, const std::string& what)
{
    std::fprintf(stderr, "%s: %s\n", program, what.c_str());
    std::fprintf(stderr, usage, program);
    return 2;
}

void BlockStopSignals()
{
    const sigset_t set = StopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void WaitForStopSignal()
{
    const sigset_t set = StopSignals();
    int signal = 0;
    sigwait(&set, &signal);
}

}  // namespace qrv::emu
