/*
 * Links the shared export code to the main frame: InstallExport gives it a hook that opens the
 * program options, and RouteExportCommand passes a command on with the frame's printable view.
 */
#include "app/exportcommands.h"

#include "app/cqrvapp.h"
#include "app/mainframe.h"
#include "app/printcommands.h"
#include "views/export/exportcommands.h"
#include "views/export/mailreport.h"

#include <QAction>

void InstallExport(CQRVApp& app)
{
    qrv::views::ExportShell& shell = qrv::views::GetExportShell();
    shell.openMailOptions = [&app] {
        if (CMainFrame* frame = app.GetMainFrame())
            frame->ExecuteCommand(ID_TOOLS_OPTIONS);
    };
}

bool RouteExportCommand(CMainFrame& frame, int id, qrv::cmd::CmdMsg& msg)
{
    // Starts true, so Send is hidden only when the routed call clears it.
    bool sendAvailable = true;
    if (!qrv::views::RouteDocumentExportCommand(id, FindPrintableView(frame), &frame, msg, sendAvailable))
        return false;
    // Without a mail system the Send item goes; the menu folds the
    // separators left side by side.
    if (id == qrv::views::ID_EXPORT_SEND_MAIL)
        if (QAction* action = frame.Action(id))
            action->setVisible(sendAvailable);
    return true;
}
