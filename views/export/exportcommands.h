// The graph view's export commands: 57634 Copy (the graph as PNG and SVG,
// the tables as text and HTML), 33010 Copy to Clipboard (page 1 of the
// report) and 33009 Save As HTML; the document's 33020 Web Page Preview and
// 57612 Send.
#pragma once

#include "platform/cmd/cmdtarget.h"

class CViewGraphContainer;
class QWidget;

namespace qrv::views {

enum : int {
    ID_EXPORT_COPY = 57634,
    ID_EXPORT_COPY_PAGE = 33010,
    ID_EXPORT_SAVE_AS_HTML = 33009,
    ID_EXPORT_WEB_PREVIEW = 33020,
    ID_EXPORT_SEND_MAIL = 57612,
};

// The view's own export commands; false for any other id.
bool RouteViewExportCommand(int id, CViewGraphContainer& view, qrv::cmd::CmdMsg& msg);

// Web Page Preview and Send for the view showing the profile (null: none);
// false for any other id. `sendAvailable` says whether a mail system exists
// (without one the Send item is removed).
bool RouteDocumentExportCommand(int id, CViewGraphContainer* view, QWidget* parent, qrv::cmd::CmdMsg& msg,
                                bool& sendAvailable);

// Copy and Copy to Clipboard, for callers without a command.
void CopyGraph(CViewGraphContainer& view);
void CopyReportPage(CViewGraphContainer& view);

}  // namespace qrv::views
