// What the program does with its command line before the toolkit starts:
// the usage and the version are printed without a display, and the forms
// that show no window (registration, printing, an automation start) run on
// the toolkit's offscreen platform when there is no display to use.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace qrv::app {

// How the program is to go on after the early look at its arguments.
enum class EarlyStart {
    Continue,     // start the toolkit and the program
    Exit,         // done; the status says how it went
};

// The usage: every form of the command line, one a line.
std::string UsageText(const std::string& program);

// True when the environment names a display the toolkit can use (or names
// the toolkit's platform itself).
bool HasDisplay();

// True when the arguments (without the program's own name) ask for nothing
// that needs a window: registration, printing, an automation start.
bool NeedsNoWindow(const std::vector<std::string>& arguments);

// Handles "--help" and "--version" (printed on standard output, status 0),
// and chooses the offscreen platform for a windowless form when there is no
// display; a form that needs a window without a display ends with a message
// on standard error and status 1 rather than an abort in the toolkit.
EarlyStart HandleEarlyCommandLine(int argc, char** argv, int& status);

}  // namespace qrv::app
