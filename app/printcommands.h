// The main frame's printing commands: print, direct print, print preview,
// print set-up, page set-up and print format set-up, for the graph view of the
// profiles mode.
#pragma once

#include "platform/cmd/cmdtarget.h"

#include <string>

class CMainFrame;
class CQRVApp;
class CViewGraphContainer;

// The program's printer, and what the reports ask of the program.
void InstallPrinting(CQRVApp& app);
// Handles the printing commands; false for any other id.
bool RoutePrintCommand(CMainFrame& frame, int id, qrv::cmd::CmdMsg& msg);
// Closes the print preview when one is shown; the mode's views come back.
void ClosePrintPreview(CMainFrame& frame);
// The graph view of the current layout showing a profile, or null.
CViewGraphContainer* FindPrintableView(CMainFrame& frame);
// "curaval -p FILE": prints the open document's report to the program's
// printer; false, with a reason, when it did not print.
bool PrintOpenDocument(CMainFrame& frame, const std::string& printerName, std::string& written, std::string& error);
