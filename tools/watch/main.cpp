// watch -pid:<id> <path>: waits for the program it was started for; when
// that program goes down without saying that it ends normally, rescues its
// run log into the report folder, starts the report sender and offers to
// start the program again. Ends with 0 in every case.
#include "lang/companionstartup.h"
#include "platform/companion/companionpaths.h"
#include "platform/companion/crashwatchlink.h"
#include "tools/companion/companionui.h"
#include "tools/watch/crashpage.h"
#include "tools/watch/watchdog.h"

#include <QApplication>

#include <csignal>

#include <cstdlib>
#include <ctime>
#include <sys/stat.h>

namespace {

bool exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace qrv;
    // The output it inherited may go away with the program that started it
    // (a killed curaval, a closed terminal): a write there must not end it.
    ::signal(SIGPIPE, SIG_IGN);
    const std::time_t started = std::time(nullptr);
    const companion::WatchPipes pipes = companion::TakeWatchPipes();
    QApplication app(argc, argv);
    CCompanionStartup startup;
    startup.Start();
    const QString displayName = QString::fromStdString(startup.productOrDefault());
    companion::FinishStartup(startup, QString::fromStdString(startup.productName()), false);

    const watch::CommandLine line = watch::ParseCommandLine(watch::JoinArguments(argc, argv));
    if (!line.hasBlank)
        return 0;
    const companion::WatchResult watched = companion::WaitForWatchedProgram(pid_t(line.pid), pipes);
    if (watched.outcome == companion::WatchOutcome::NormalEnd)
        return 0;

    // The rescue; it ends quietly at the first step that fails.
    const std::string product = startup.productOrDefault();
    const std::string reports = companion::ReportFolder(product);
    if (reports.empty())
        return 0;
    std::string log;
    for (const std::string& candidate : watch::RunLogCandidates(companion::UserStateFolder(product), started, line.pid))
        if (exists(candidate)) {
            log = candidate;
            break;
        }
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    std::string target;
    if (log.empty() || !watch::RescueLog(log, reports, utc, target))
        return 0;
    companion::StartDetached(watch::ReportSenderProgram());

    // The page; the program is started again only from the executable
    // recorded while it ran.
    if (const char* page = std::getenv("QRV_WATCH_NO_PAGE"); page && *page)
        return 0;
    watch::CCrashPage dialog(displayName, QString::fromStdString(reports), !watched.executable.empty());
    dialog.exec();
    if (dialog.wantsRestart())
        companion::StartDetached(watched.executable);
    return 0;
}
