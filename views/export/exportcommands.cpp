/*
 * Answers the export commands for menus and runs them. One condition per command serves both kinds
 * of message: an update message enables or greys the item by it, and a run message acts when it
 * holds. A router returns true for an id it knows even when nothing ran, and false leaves the id
 * to its caller.
 */
#include "views/export/exportcommands.h"

#include "data/srcdoc.h"
#include "views/export/graphimages.h"
#include "views/export/mailreport.h"
#include "views/graphview/graphview.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace qrv::views {

void CopyGraph(CViewGraphContainer& view)
{
    // On null the clipboard keeps what it had; otherwise setMimeData() takes ownership, so nothing
    // is deleted here.
    if (QMimeData* data = BuildGraphClipboard(view))
        QGuiApplication::clipboard()->setMimeData(data);
}

void CopyReportPage(CViewGraphContainer& view)
{
    if (QMimeData* data = BuildReportPageClipboard(view))
        QGuiApplication::clipboard()->setMimeData(data);
}

bool RouteViewExportCommand(int id, CViewGraphContainer& view, qrv::cmd::CmdMsg& msg)
{
    const bool hasDoc = view.GetSrcDoc() != nullptr;
    auto answer = [&](bool enabled, auto&& run) {
        if (msg.IsUpdate())
            msg.ui->Enable(enabled);
        else if (enabled)
            run();
        return true;
    };
    switch (id) {
    case ID_EXPORT_COPY: return answer(hasDoc, [&] { CopyGraph(view); });
    // Enabled without a document too: the builder then gives null and nothing is copied.
    case ID_EXPORT_COPY_PAGE: return answer(true, [&] { CopyReportPage(view); });
    case ID_EXPORT_SAVE_AS_HTML: return answer(hasDoc, [&] { SaveAsHtml(view, view.window()); });
    default: return false;
    }
}

bool RouteDocumentExportCommand(int id, CViewGraphContainer* view, QWidget* parent, qrv::cmd::CmdMsg& msg,
                                bool& sendAvailable)
{
    // Set before the switch so that an id other than Send does not report a missing mail system.
    sendAvailable = true;
    switch (id) {
    case ID_EXPORT_WEB_PREVIEW:
        if (msg.IsUpdate())
            msg.ui->Enable(view != nullptr);
        else if (view)
            ShowWebPagePreview(*view, parent);
        return true;
    case ID_EXPORT_SEND_MAIL: {
        const MailSystem system = DetectMailSystem();
        sendAvailable = system != MailSystem::None;
        const bool enabled = sendAvailable && view && CanSendProfile(*view);
        if (msg.IsUpdate())
            msg.ui->Enable(enabled);
        else if (enabled)
            SendProfileByMail(*view, parent);
        return true;
    }
    default: return false;
    }
}

}  // namespace qrv::views
