// The main frame's export commands: Web Page Preview and Send, for the graph
// view showing a profile; and the export hooks of the graph view.
#pragma once

#include "platform/cmd/cmdtarget.h"

class CMainFrame;
class CQRVApp;

// The view's export commands and what the export asks of the program.
void InstallExport(CQRVApp& app);
// Handles 33020 and 57612; false for any other id.
bool RouteExportCommand(CMainFrame& frame, int id, qrv::cmd::CmdMsg& msg);
