/*
 * Connects the main frame's printing commands to the report printer and swaps the print preview in
 * and out of the frame's central widget. RoutePrintCommand answers both the state query and the
 * execution of a command, looking up the printable view afresh on each call. The preview and the
 * client area it displaces live in one static PreviewState, which openPreview fills and
 * closePreview empties. InstallPrinting sets the callbacks through which reports read texts and
 * the probe image from the application.
 */
#include "app/printcommands.h"

#include "app/cqrvapp.h"
#include "app/mainframe.h"
#include "data/srcdoc.h"
#include "ui/controls/uitexts.h"
#include "views/export/exportcommands.h"
#include "views/graphview/graphview.h"
#include "views/print/pagesetup.h"
#include "views/print/printcommands.h"
#include "views/print/printoptions.h"
#include "views/print/printpreview.h"
#include "views/print/reportprinter.h"
#include "views/scripteditor/scripteditview.h"
#include "views/probeimage/probeimage.h"

#include <QMessageBox>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

// The switch in RoutePrintCommand uses these beside ID_FILE_PRINT and ID_PRINT_FORMAT_SETUP from
// the headers. All the values must differ, or the case labels will not compile.
enum : int {
    ID_PRINT_SETUP = 57606,
    ID_PAGE_SETUP = 32886,
    ID_PRINT_DIRECT = 57608,
    ID_PRINT_PREVIEW = 57609,
};

// The preview while it is shown, and the client area it stands in for.
struct PreviewState {
    // Both pointers turn null by themselves when Qt destroys the widget, so a preview deleted
    // along with its frame counts as closed.
    QPointer<qrv::print::CQRVPreviewView> preview;
    QPointer<QWidget> client;
};
PreviewState& previewState()
{
    // One state for the whole process, not one per frame: a second preview cannot open while the
    // first is shown.
    static PreviewState state;
    return state;
}

// Does nothing without a preview, so callers need not check first.
void closePreview(CMainFrame& frame)
{
    PreviewState& s = previewState();
    if (!s.preview)
        return;
    // takeCentralWidget gives the widget back without deleting it, which leaves its deletion to
    // the lines below.
    QWidget* preview = frame.takeCentralWidget();
    if (preview) {
        // It hears of the document no more from now, not only once it is deleted.
        s.preview->AttachDocument(nullptr);
        preview->hide();
        // Deletion has to wait for the event loop, because this function also runs from the
        // preview's own onClose and onPrint callbacks. An immediate delete would destroy the
        // callback while it executes.
        preview->deleteLater();
    }
    // The mode's views come back as they were, shown, with the keyboard.
    if (s.client) {
        frame.setCentralWidget(s.client);
        // openPreview hid the client, so putting it back in the frame is not enough to make it
        // visible.
        s.client->show();
        if (CView* active = frame.GetActiveView())
            active->setFocus();
    }
    // The deferred deletion has not happened yet, so the pointer would still be set and
    // openPreview would refuse to open a new preview.
    s.preview = nullptr;
    s.client = nullptr;
}

void reportFailure(CMainFrame& frame, const std::string& error)
{
    if (error.empty())
        return;
    QMessageBox::warning(&frame, QString(), QString::fromStdString(error));
}

void openPreview(CMainFrame& frame, CViewGraphContainer& view)
{
    PreviewState& s = previewState();
    if (s.preview)
        return;
    qrv::print::CQRVPreviewView* preview = qrv::print::MakeReportPreview(view, &frame);
    // The callbacks may run after the graph view is gone. The guarded pointer lets them notice
    // that, where a plain reference would dangle.
    QPointer<CViewGraphContainer> target(&view);
    preview->onClose = [&frame] { closePreview(frame); };
    preview->onPrint = [&frame, target] {
        closePreview(frame);
        if (!target)
            return;
        std::string error;
        // Only Failed is reported; any other result, printed or not, ends without a message.
        if (qrv::print::PrintReportInteractive(*target, &frame, error) == qrv::print::PrintResult::Failed)
            reportFailure(frame, error);
    };
    preview->onCopyPage = [target] {
        if (target)
            qrv::views::CopyReportPage(*target);
    };
    preview->UpdateControls();
    // The client must be taken out before the preview goes in, since setCentralWidget deletes the
    // central widget it replaces.
    s.client = frame.takeCentralWidget();
    if (s.client)
        s.client->hide();
    s.preview = preview;
    frame.setCentralWidget(preview);
    preview->setFocus();
}

// The view whose page set-up the print and page set-up commands change: the
// one the preview shows, else the printable view of the layout (the graph,
// the probe image), else the active view. Each keeps its own settings
// section, named by its class; empty without a view.
std::string pageSetupClass(CMainFrame& frame)
{
    if (previewState().preview)
        return qrv::print::kGraphViewClass;
    if (CView* report = frame.GetReportView())
        return report->GetClassName();
    if (CView* active = frame.GetActiveView())
        return active->GetClassName();
    return {};
}

}  // namespace

void InstallPrinting(CQRVApp& app)
{
    qrv::print::InstallApplicationPrinter();
    qrv::print::ReportShell& shell = qrv::print::Shell();
    // The callbacks hold the application by reference, so they must not outlive it;
    // RemoveProgramServices empties the shell for that reason.
    shell.copyrightText = [&app] { return app.GetCopyrightText(0); };
    shell.versionText = [] { return CQRVApp::GetVersionText(2); };
    shell.drawProbeImage = [&app](qrv::gdi::DC& dc, const qrv::Rect& r) { DrawProbeImage(app.GetDocument(), dc, r); };
    // The text of the Output window, printed as a page of its own.
    shell.scriptOutput = [&app]() -> std::string {
        // The frame, its output frame or the view may each be missing; the report then gets an
        // empty text.
        CMainFrame* frame = app.GetMainFrame();
        qrv::scripteditor::COutputFrame* output = frame ? frame->GetOutputFrame() : nullptr;
        qrv::scripteditor::CScriptOutputView* view = output ? output->GetOutputView() : nullptr;
        return view ? view->Text() : std::string();
    };
}

void ClosePrintPreview(CMainFrame& frame) { closePreview(frame); }

CViewGraphContainer* FindPrintableView(CMainFrame& frame)
{
    // Printing is offered in mode 7 alone. There the first graph view in layout order whose
    // document holds a profile is taken.
    if (frame.GetMode() != 7)
        return nullptr;
    for (CView* v : frame.LayoutViews())
        if (auto* graph = dynamic_cast<CViewGraphContainer*>(v))
            if (graph->GetSrcDoc() && graph->GetSrcDoc()->GetProfileDocument())
                return graph;
    return nullptr;
}

// In an update pass only the enabled and checked state is set. True means that the id belongs
// here, even if the command found nothing to do.
bool RoutePrintCommand(CMainFrame& frame, int id, qrv::cmd::CmdMsg& msg)
{
    const bool update = msg.IsUpdate();
    CViewGraphContainer* view = FindPrintableView(frame);
    switch (id) {
    case ID_FILE_PRINT:
    case ID_PRINT_DIRECT:
        if (update) {
            msg.ui->Enable(view != nullptr);
        } else if (view) {
            // The view found above stays valid, because closing the preview puts the client area
            // back without rebuilding it.
            closePreview(frame);
            std::string error, written;
            const auto result = id == ID_FILE_PRINT ? qrv::print::PrintReportInteractive(*view, &frame, error)
                                                    : qrv::print::PrintReportDirect(*view, {}, written, error);
            if (result == qrv::print::PrintResult::Failed)
                reportFailure(frame, error);
        }
        return true;
    case ID_PRINT_PREVIEW:
        if (update) {
            // The command is a toggle, so it stays enabled while a preview is shown, even without
            // a printable view; otherwise it could not close the preview.
            msg.ui->Enable(view != nullptr || previewState().preview);
            msg.ui->SetCheck(bool(previewState().preview));
        } else if (previewState().preview) {
            closePreview(frame);
        } else if (view) {
            openPreview(frame, *view);
        }
        return true;
    case ID_PRINT_SETUP:
        if (update) {
            msg.ui->Enable(true);
        } else {
            const std::string viewClass = pageSetupClass(frame);
            qrv::print::DoPrintSetup(viewClass.empty() ? nullptr : viewClass.c_str(), &frame);
        }
        return true;
    case ID_PAGE_SETUP:
        if (update) {
            msg.ui->Enable(true);
        } else if (const std::string viewClass = pageSetupClass(frame); !viewClass.empty()) {
            // The preview is rebuilt only when the dialog reports true, and only if one is still
            // shown.
            if (qrv::print::DoPageSetup(viewClass.c_str(), &frame) && previewState().preview)
                previewState().preview->Rebuild();
        }
        return true;
    case ID_PRINT_FORMAT_SETUP:
        if (update) {
            msg.ui->Enable(true);
        } else if (qrv::print::EditPrintFormatOptions(&frame) && previewState().preview) {
            previewState().preview->Rebuild();
        }
        return true;
    default: return false;
    }
}

bool PrintOpenDocument(CMainFrame& frame, const std::string& printerName, std::string& written, std::string& error)
{
    CViewGraphContainer* view = FindPrintableView(frame);
    if (!view) {
        error = qrv::ui::ResourceText(52418, "Printing needs a profile open in the profiles mode.").toStdString();
        return false;
    }
    if (!printerName.empty()) {
        const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(printerName));
        // A name that matches no printer gives a null info, and the application printer then keeps
        // its present setting.
        if (!info.isNull())
            qrv::print::ApplicationPrinter()->setPrinterName(info.printerName());
    }
    return qrv::print::PrintReportDirect(*view, {}, written, error) == qrv::print::PrintResult::Printed;
}
