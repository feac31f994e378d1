/*
 * Supplies the steps that the watchdog's main() runs in order: join and parse the arguments, list
 * the possible run logs, move the one found into the report folder, and name the report sender.
 * The restart setting is kept in the per-user registry for the crash page. No state is held
 * between calls.
 */
#include "tools/watch/watchdog.h"

#include "platform/companion/companionpaths.h"
#include "platform/registry/registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace qrv::watch {

namespace {

// The key is fixed: it is not formed from the identity library's names.
constexpr const char kReportingKey[] = "HKEY_CURRENT_USER\\Software\\QRV\\ZLM Curaval\\Reporting";
constexpr const char kRestartValue[] = "Restart Crashed Application";

}  // namespace

CommandLine ParseCommandLine(const std::string& text)
{
    CommandLine line;
    // For "-pid:1234 /opt/my app" the digits at 5 to 8 give 1234, the first blank is at 9 and the
    // path is "/opt/my app". A text shorter than five characters leaves the id at 0.
    size_t i = 5;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        line.pid = line.pid * 10 + unsigned(text[i] - '0');
        ++i;
    }
    const size_t blank = text.find(' ');
    if (blank != std::string::npos) {
        line.hasBlank = true;
        line.path = text.substr(blank + 1);
    }
    return line;
}

std::string JoinArguments(int argc, char** argv)
{
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            text += ' ';
        text += argv[i];
    }
    return text;
}

std::vector<std::string> RunLogCandidates(const std::string& stateFolder, std::time_t watchStart, unsigned pid)
{
    std::vector<std::string> names;
    if (stateFolder.empty())
        return names;
    for (std::time_t t : {watchStart, watchStart - 3600}) {
        std::tm local{};
        ::localtime_r(&t, &local);
        const std::string path = stateFolder + "/" + companion::RunLogFileName(local, pid);
        // Both times can give one name, for example when the clocks have just gone back an hour;
        // it is then listed once.
        if (names.empty() || names.back() != path)
            names.push_back(path);
    }
    return names;
}

bool RescueLog(const std::string& log, const std::string& reportFolder, const std::tm& rescueUtc,
               std::string& target)
{
    const size_t slash = log.rfind('/');
    std::string name = slash == std::string::npos ? log : log.substr(slash + 1);
    if (reportFolder.empty() || name.empty())
        return false;
    // Only the last extension goes, so "a.b.txt" becomes "a.b"; a name whose only dot comes first
    // is kept whole.
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    name += companion::RescuedLogSuffix(rescueUtc) + ".txt";
    // 255 bytes is the usual limit for one file name on Linux.
    if (name.size() > 255)
        return false;
    const std::string to = reportFolder + "/" + name;
    // The log is deleted and target is set only after the copy succeeded, so a failure leaves both
    // as they were.
    if (!companion::CopyToNewFile(log, to))
        return false;
    ::unlink(log.c_str());
    target = to;
    return true;
}

bool ReadRestartSetting()
{
    const auto v = registry::Registry::instance().user().value(kReportingKey, kRestartValue);
    // A missing value or one of another type counts as true.
    return !(v && v->type == registry::Type::Dword && v->dword == 0);
}

void WriteRestartSetting(bool restart)
{
    registry::Registry::instance().user().setValue(kReportingKey, kRestartValue,
                                                   registry::Value::ofDword(restart ? 1 : 0));
}

std::string ReportSenderProgram()
{
    // Only an absolute path is accepted; an empty or relative one falls through to the companion
    // program.
    if (const char* stand = std::getenv("QRV_REPORT_SENDER"); stand && stand[0] == '/')
        return stand;
    return companion::FindCompanionProgram("ZLM_Report");
}

}  // namespace qrv::watch
