/*
 * Decides from the raw arguments and the environment whether the toolkit may start, and answers
 * the help and version requests by itself. HandleEarlyCommandLine first looks for those two
 * requests among all arguments, then for a display, then for a form that can do without one. The
 * outcome is the returned value, the status and, for a windowless form without a display, one
 * changed environment variable. It has to run before the application object is made, because Qt
 * reads that variable then.
 */
#include "app/commandline.h"

#include "identity/productidentity.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace qrv::app {

namespace {

std::string lower(std::string text)
{
    // tolower is defined for unsigned char values and EOF only, so a byte above 127 must not reach
    // it as a negative char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The switch an argument names ("-p", "/RegServer": "p", "regserver"), or
// empty when it names none of the program's switches.
std::string switchOf(const std::string& argument)
{
    static const char* const kSwitches[] = {"regserver", "unregserver", "unregister", "automation",
                                            "embedding", "p",           "pt",         "dde"};
    if (argument.size() < 2 || (argument[0] != '-' && argument[0] != '/'))
        return {};
    // The whole rest of the argument has to match, so a path such as /home/a.ovn gives
    // "home/a.ovn" and names no switch.
    const std::string name = lower(argument.substr(1));
    for (const char* known : kSwitches)
        if (name == known)
            return name;
    return {};
}

bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as unset.
    return value && *value;
}

int printVersion()
{
    qrv::CProductIdentity identity;
    if (!identity.Load()) {
        std::fprintf(stderr, "%s\n", qrv::IdentityLoadFailureMessage().c_str());
        return 1;
    }
    std::printf("%s %s\n%s\n", identity.ProductName().c_str(), identity.CopyrightText(3).c_str(),
                identity.CopyrightText(0).c_str());
    return 0;
}

}  // namespace

std::string UsageText(const std::string& program)
{
    const std::string p = program.empty() ? std::string("curaval") : program;
    return "Usage: " + p + " [FILE]              open a document (a profile or a library document)\n"
           "       " + p + " -p FILE             print a document on the default printer\n"
           "       " + p + " -pt FILE PRINTER    print a document on the named printer\n"
           "       " + p + " -RegServer          register the document types and the automation\n"
           "                                     server for this user\n"
           "       " + p + " -UnregServer        remove what -RegServer wrote (also -Unregister)\n"
           "       " + p + " -Automation         serve automation clients on the session bus without\n"
           "                                     a window (also -Embedding)\n"
           "       " + p + " --version           print the product, its version and its rights notice\n"
           "       " + p + " --help              print this usage\n"
           "Switches start with '-' or '/'; their letter case does not matter.\n";
}

bool HasDisplay()
{
    return isSet("QT_QPA_PLATFORM") || isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
}

bool NeedsNoWindow(const std::vector<std::string>& arguments)
{
    // One windowless switch is enough, wherever it stands. "dde" is a known switch but is not in
    // this list, so it counts as needing a window.
    for (const std::string& argument : arguments) {
        const std::string name = switchOf(argument);
        if (name == "regserver" || name == "unregserver" || name == "unregister" || name == "automation" ||
            name == "embedding" || name == "p" || name == "pt")
            return true;
    }
    return false;
}

EarlyStart HandleEarlyCommandLine(int argc, char** argv, int& status)
{
    status = 0;
    // With argc 0 the range starts at argv + 0, so it is empty instead of running backwards.
    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    for (const std::string& argument : arguments) {
        if (argument == "--help") {
            const char* slash = argc > 0 ? std::strrchr(argv[0], '/') : nullptr;
            std::fputs(UsageText(slash ? slash + 1 : (argc > 0 ? argv[0] : "")).c_str(), stdout);
            return EarlyStart::Exit;
        }
        if (argument == "--version") {
            status = printVersion();
            return EarlyStart::Exit;
        }
    }
    // A platform named in QT_QPA_PLATFORM counts as a display, so this return also keeps the
    // user's choice from being overwritten below.
    if (HasDisplay())
        return EarlyStart::Continue;
    if (NeedsNoWindow(arguments)) {
        // Nothing is shown: the offscreen platform draws what printing and
        // the graph pictures need.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return EarlyStart::Continue;
    }
    std::fprintf(stderr,
                 "The program's window needs a display, and none is set (DISPLAY or WAYLAND_DISPLAY).\n"
                 "Start it in a desktop session, or see --help for the forms that need no display.\n");
    status = 1;
    return EarlyStart::Exit;
}

}  // namespace qrv::app
