// The desktop program: the application object's start-up, the event loop
// with its idle work, and the shut-down.
#include "app/automation/dbusserver.h"
#include "app/cqrvapp.h"
#include "platform/companion/crashwatchlink.h"
#include "platform/companion/runlog.h"

#include <QApplication>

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

}  // namespace

int main(int argc, char** argv)
{
    QApplication qt(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("QRV"));
    QApplication::setApplicationName(QStringLiteral("curaval"));
    // A second start hands its file to the program that runs already.
    if (qrv::automation::HandOffToRunningProgram(QApplication::arguments()))
        return 0;
    CQRVApp app;
    if (!app.InitInstance(QApplication::arguments())) {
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
