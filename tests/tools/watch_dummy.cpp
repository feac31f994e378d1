// watch_dummy crash|normal|term: writes a run log under the product
// "Curaval" in $XDG_STATE_HOME and starts the watchdog beside it, prints
// "ready <watchdog pid>", then waits to be killed (crash), ends normally
// (normal) or waits for SIGTERM (term).
#include "platform/companion/crashwatchlink.h"
#include "platform/companion/runlog.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "crash";
    qrv::companion::CRunLog log;
    qrv::companion::CCrashWatch watch;
    std::string error;
    if (!qrv::companion::StartProgramWatch("Curaval", log, watch, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    log.Write("the last words of the dummy");
    std::printf("ready %d\n", int(watch.watchPid()));
    std::fflush(stdout);
    if (mode == "normal") {
        log.Write("ended normally");
        watch.SignalNormalEnd();
        return 0;
    }
    for (;;)
        ::pause();
}
