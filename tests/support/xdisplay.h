// Tests that need a real X display: whether there is one, the platform
// chosen by it (before the test environment makes the application), and
// whether a helper program is installed.
#pragma once

#include <QGuiApplication>

#include <cstdlib>
#include <filesystem>
#include <string>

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

// Why a test of windows under a window manager cannot run here; empty when
// it can (an X display and openbox).
inline std::string WhyNoWindowManager()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return "no X display: run this test under xvfb-run (ctest and make test do so)";
    if (!Installed("openbox"))
        return "no window manager: install the Debian package openbox";
    return {};
}

}  // namespace xdisplay
