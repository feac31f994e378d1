// The desktop program: the application object's start-up, the event loop
// with its idle work, and the shut-down.
#include "app/automation/dbusserver.h"
#include "app/cqrvapp.h"
#include "identity/productidentity.h"
#include "platform/companion/crashwatchlink.h"
#include "platform/companion/runlog.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace {

// The run log the crash watchdog rescues: the program's own messages.
qrv::companion::CRunLog g_runLog;
QtMessageHandler g_previousHandler = nullptr;

void logMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    g_runLog.Write(text.toStdString());
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

// "--version": the product and version from the identity library beside the
// program, without a display.
int PrintVersion()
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

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
        return PrintVersion();
    QApplication qt(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("QRV"));
    QApplication::setApplicationName(QStringLiteral("curaval"));
    // The arguments as given: a file name need not be UTF-8.
    const QStringList arguments = CCommandLineInfo::ArgumentsOf(argc, argv);
    // A second start hands its file to the program that runs already.
    if (qrv::automation::HandOffToRunningProgram(arguments))
        return 0;
    CQRVApp app;
    if (!app.InitInstance(arguments)) {
        app.ExitInstance();
        return app.ExitCode();
    }
    // The crash watchdog, told at the end that the program ended normally.
    qrv::companion::CCrashWatch watch;
    if (qrv::companion::WantCrashWatch(QGuiApplication::platformName().toStdString())) {
        std::string error;
        if (!qrv::companion::StartProgramWatch(app.GetProductName(), g_runLog, watch, error))
            qWarning("%s", error.c_str());
        if (g_runLog.IsOpen())
            g_previousHandler = qInstallMessageHandler(logMessage);
    }
    const int status = QApplication::exec();
    const int exitStatus = app.ExitInstance();
    g_runLog.Write("ended normally");
    watch.SignalNormalEnd();
    return status != 0 ? status : exitStatus;
}
