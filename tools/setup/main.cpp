// setup: the installer front end. Shows the install page of the folder it
// was started from; ends with 1 (OK) or 2 (Cancel, Exit).
#include "tools/setup/setupwindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("setup"));
    qrv::setup::CSetupDlg dialog;
    dialog.ShowInstallPage();
    return dialog.exec();
}
