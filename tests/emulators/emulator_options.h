// What the emulator programs share: strict option values and the wait for
// the signal that ends them.
#pragma once

#include <cstdio>
#include <string>

namespace qrv::emu {

// The whole text as a decimal number within [low, high]; false otherwise.
bool ParseNumber(const std::string& text, long low, long high, long& value);
// "MAJOR.MINOR" (or "MAJOR") with both parts within 0..99.
bool ParseVersion(const std::string& text, int& major, int& minor);

// Prints what was wrong and the usage text (a printf pattern taking the
// program's name) to standard error; returns the exit code 2.
int RefuseOption(const char* program, const char* usage, const std::string& what);

// Blocks SIGINT and SIGTERM in this thread (threads started later inherit
// the mask), so that WaitForStopSignal receives them.
void BlockStopSignals();
void WaitForStopSignal();

// Starts the emulator, prints the path of its pseudo-terminal and serves it
// until SIGINT or SIGTERM; the program's exit code.
template <class Emulator>
int ServeUntilStopped(Emulator& emulator)
{
    BlockStopSignals();  // before the emulator's threads start
    if (!emulator.Start()) {
        std::perror("cannot create a pseudo-terminal");
        return 1;
    }
    std::printf("%s\n", emulator.Path().c_str());
    std::fflush(stdout);
    WaitForStopSignal();
    emulator.Stop();
    return 0;
}

}  // namespace qrv::emu
