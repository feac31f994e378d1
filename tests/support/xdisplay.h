// Tests that need a real X display: whether there is one, the platform
// chosen by it (before the test environment makes the application), and
// whether a helper program is installed.
#pragma once

#include <cstdlib>
#include <filesystem>

namespace xdisplay {

inline bool HasDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

// The X display when there is one, else off screen (and the tests skip).
inline bool ChoosePlatform()
{
    ::setenv("QT_QPA_PLATFORM", HasDisplay() ? "xcb" : "offscreen", 1);
    return true;
}

inline bool Installed(const char* program)
{
    for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"})
        if (std::filesystem::exists(std::filesystem::path(dir) / program))
            return true;
    return false;
}

}  // namespace xdisplay
