// ZLM_Report: the support-report sender. Lives in the notification area
// while reports wait in the report folder and mails them to the maker on
// the user's Send; one per user; comes back at log-in until they are sent.
#include "lang/companionstartup.h"
#include "platform/companion/companionpaths.h"
#include "tools/ZLM_Report/reportframe.h"
#include "tools/ZLM_Report/senderstate.h"
#include "tools/companion/companionui.h"

#include <QApplication>

#include <csignal>

int main(int argc, char** argv)
{
    // The output it inherited may go away with the program that started it
    // (a killed curaval, a closed terminal): a write there must not end it.
    ::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    qrv::CCompanionStartup startup;
    startup.Start();
    const std::string product = startup.productOrDefault();
    // One per user: the lock goes with the process, however it ends.
    qrv::report::CInstanceLock lock;
    const std::string state = qrv::companion::UserStateFolder(product);
    if (state.empty() || !lock.Acquire(state + "/ZLM_Report.lock"))
        return 0;
    qrv::companion::FinishStartup(startup, QStringLiteral("Curaval - Reporter"), false);
    qrv::report::CReportFrame frame(product, qrv::companion::ReportFolder(product));
    if (!frame.Create())
        return 0;
    return QApplication::exec();
}
