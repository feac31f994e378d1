// The desktop program: the application object's start-up, the event loop
// with its idle work, and the shut-down.
#include "app/automation/dbusserver.h"
#include "app/commandline.h"
#include "app/cqrvapp.h"
#include "platform/companion/crashwatchlink.h"
#include "platform/companion/runlog.h"

#include <QApplication>
#include <QLocale>
#include <QSysInfo>

#include <cstdio>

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

// What support needs to know of this run, at the top of the run log.
void writeStartLines(CQRVApp& app)
{
    g_runLog.WriteStartLine(app.GetProductTitle(false) + " " + CQRVApp::GetVersionText(1));
    g_runLog.WriteStartLine(("system " + QSysInfo::prettyProductName() + ", kernel " + QSysInfo::kernelVersion() +
                             ", " + QSysInfo::currentCpuArchitecture())
                                .toStdString());
    g_runLog.WriteStartLine(("toolkit Qt " + QString::fromLatin1(qVersion()) + " on " + QGuiApplication::platformName() +
                             ", locale " + QLocale().name())
                                .toStdString());
    char language[48];
    std::snprintf(language, sizeof language, "language 0x%04X, user level %d", unsigned(app.GetLanguageId()),
                  app.GetUserLevel());
    g_runLog.WriteStartLine(language);
}

}  // namespace

int main(int argc, char** argv)
{
    // The usage, the version, and the forms that need no display.
    if (int status = 0; qrv::app::HandleEarlyCommandLine(argc, argv, status) == qrv::app::EarlyStart::Exit)
        return status;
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
        if (g_runLog.IsOpen()) {
            g_previousHandler = qInstallMessageHandler(logMessage);
            writeStartLines(app);
            qrv::companion::SetProcessRunLog(&g_runLog);
        }
    }
    const int status = QApplication::exec();
    const int exitStatus = app.ExitInstance();
    g_runLog.Write("ended normally");
    watch.SignalNormalEnd();
    return status != 0 ? status : exitStatus;
}
