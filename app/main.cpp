// The desktop program: the application object's start-up, the event loop
// with its idle work, and the shut-down.
#include "app/automation/dbusserver.h"
#include "app/cqrvapp.h"

#include <QApplication>

int main(int argc, char** argv)
{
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
    const int status = QApplication::exec();
    const int exitStatus = app.ExitInstance();
    return status != 0 ? status : exitStatus;
}
