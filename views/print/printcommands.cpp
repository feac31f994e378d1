/*
 * A graph view's report goes from here to the shared application printer or into a preview. The
 * interactive path shows the print dialog and a progress window, while the direct path prints
 * without asking. Both load the page set-up, give a PDF printer its file name before the job
 * starts, and end in runJob. A job that did not succeed but left the error text empty was
 * cancelled by the user, and PrintReportInteractive relies on that. The preview's callbacks reach
 * the view through a guarded pointer, because the view may be destroyed first.
 */
#include "views/print/printcommands.h"

#include "data/srcdoc.h"
#include "lang/languagelibrary.h"
#include "settings/printsettings.h"
#include "settings/settings.h"
#include "ui/controls/uitexts.h"
#include "views/graphview/graphview.h"
#include "views/print/pagesetup.h"
#include "views/print/printjob.h"
#include "views/print/printoptions.h"
#include "views/print/printpreview.h"
#include "views/print/reportprinter.h"
#include "views/results/viewservices.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QToolButton>

namespace qrv::print {

using qrv::ui::ResourceText;

namespace {

bool hasProfile(CViewGraphContainer& view) { return view.GetSrcDoc() && view.GetSrcDoc()->GetProfileDocument(); }

// Where the report's PDF was written last (the user's choice in the print dialog).
constexpr char kPdfFolderSection[] = "Print";
constexpr char kPdfFolderValue[] = "PDF Folder";

bool writableFolder(const QString& folder)
{
    const QFileInfo info(folder);
    // The directory test also turns down a remembered folder that has since been deleted or sits
    // on a drive no longer present.
    return !folder.isEmpty() && info.isDir() && info.isWritable();
}

// The folder proposed for the report's PDF: the one chosen last, else the
// export folder when one is set, else the profile's own, else the documents
// folder, else the home folder; the first that exists and can be written.
QString pdfFolder(CViewGraphContainer& view)
{
    const CSrcDoc* doc = view.GetSrcDoc();
    const QString path = doc ? QString::fromStdString(doc->GetPathName()) : QString();
    // The order of the array is the order of preference. A choice that is not available is an
    // empty string, which writableFolder rejects.
    const QString candidates[] = {
        QString::fromStdString(ReadSettingString(kPdfFolderSection, kPdfFolderValue, "")),
        QString::fromStdString(ReadSettingString("Path", "11", "")),
        path.isEmpty() ? QString() : QFileInfo(path).absolutePath(),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
    };
    for (const QString& folder : candidates)
        if (writableFolder(folder))
            return QDir(folder).absolutePath();
    // Returned without a test, so the caller gets a folder even when all the candidates fail.
    return QDir::homePath();
}

QString defaultPdfName(CViewGraphContainer& view)
{
    const CSrcDoc* doc = view.GetSrcDoc();
    const QString path = doc ? QString::fromStdString(doc->GetPathName()) : QString();
    // Only the last suffix is dropped: a document named run.2.abc proposes run.2.pdf. A document
    // without a path proposes report.pdf.
    const QString base = path.isEmpty() ? QStringLiteral("report") : QFileInfo(path).completeBaseName();
    return QDir(pdfFolder(view)).filePath(base + ".pdf");
}

bool runJob(CViewGraphContainer& view, QPrinter& printer, QWidget* parent, std::string& error)
{
    CReportPrinter report(view);
    std::unique_ptr<QProgressDialog> progress;
    // Without a parent there is no progress window, and so no way to cancel the job.
    if (parent) {
        progress = std::make_unique<QProgressDialog>(ResourceText(52412, "Printing..."), ResourceText(52413, "Cancel"), 0, 1, parent);
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(500);
    }
    bool cancelled = false;
    const bool ok = PrintToPrinter(report, printer, error, [&](int page, int pages) {
        if (!progress)
            return true;
        progress->setMaximum(pages);
        // The bar counts the pages already finished: at the start of page 1 of 3 it stands at 0,
        // and at the start of page 3 at 2.
        progress->setValue(page - 1);
        progress->setLabelText(ResourceText(52414, "Printing page %1 of %2").arg(page).arg(pages));
        // The job runs on the user interface thread, so waiting events are handled here to let a
        // click on Cancel arrive before it is asked for.
        QApplication::processEvents();
        cancelled = progress->wasCanceled();
        return !cancelled;
    });
    // A cancelled job keeps the error empty on purpose, while a failure without a text of its own
    // gets a general one. The caller tells the two apart by this.
    if (!ok && error.empty())
        error = cancelled ? std::string() : ResourceText(52415, "The report could not be printed.").toStdString();
    // PrintToPrinter reports success once a page has been drawn, so a job cancelled before page 3
    // still returns true there. The flag is needed to keep it from counting as printed.
    return ok && !cancelled;
}

}  // namespace

PrintResult PrintReportInteractive(CViewGraphContainer& view, QWidget* parent, std::string& error)
{
    QPrinter* printer = ApplicationPrinter();
    LoadPageSetup(kGraphViewClass);
    // The PDF is named after the document shown, in the folder of the last PDF.
    if (PrintsToPdf(*printer))
        printer->setOutputFileName(defaultPdfName(view));
    QPrintDialog dialog(printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    QPointer<CViewGraphContainer> target(&view);
    // A Basic user prints the standard report and cannot choose another.
    const bool basic = qrv::views::GetUserLevel() == 0 && qrv::HasProductFeature(22);
    // Done before the format group is made, so that its first reading of the report kind already
    // finds the standard report.
    if (basic && hasProfile(view))
        view.SetReportKind(3, true);
    // The group reads the kind through the first function, which falls back to 1 once the view is
    // gone. The second one is left empty when there is no profile or the user is a Basic one, so
    // the kind cannot be changed through it.
    auto* format = new CPrintFormatGroup(
        [target] { return target ? CViewGraphContainer::GetReportKind(target->GetSrcDoc()) : 1; },
        hasProfile(view) && !basic ? std::function<void(int)>([target](int kind) {
            if (target)
                target->SetReportKind(kind, true);
        })
                                   : std::function<void(int)>());
    format->KindButton()->setVisible(!basic);
    // The print dialog labels an option tab with the widget's window title, so the group's title
    // is copied there. The dialog then takes ownership of the group.
    format->setWindowTitle(format->title());
    dialog.setOptionTabs({format});
    UnfoldPrintDialogOptions(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return PrintResult::Cancelled;
    // Read after the dialog, since the user may have changed the name. The folder is remembered
    // before the job runs, so it is kept even if printing fails.
    if (!printer->outputFileName().isEmpty()) {
        const QString folder = QFileInfo(printer->outputFileName()).absolutePath();
        if (writableFolder(folder))
            WriteSettingString(kPdfFolderSection, kPdfFolderValue, folder.toStdString());
    }
    return runJob(view, *printer, parent, error) ? PrintResult::Printed
           : error.empty()                        ? PrintResult::Cancelled
                                                  : PrintResult::Failed;
}

PrintResult PrintReportDirect(CViewGraphContainer& view, const std::string& pdfPath, std::string& written, std::string& error)
{
    QPrinter* printer = ApplicationPrinter();
    LoadPageSetup(kGraphViewClass);
    if (PrintsToPdf(*printer)) {
        QString path = QString::fromStdString(pdfPath);
        if (path.isEmpty()) {
            const CSrcDoc* doc = view.GetSrcDoc();
            const QFileInfo source(doc ? QString::fromStdString(doc->GetPathName()) : QString());
            // A document /data/run1.abc is printed to /data/run1.pdf; one without a file name gets
            // the default name and folder.
            path = source.fileName().isEmpty() ? defaultPdfName(view) : source.dir().filePath(source.completeBaseName() + ".pdf");
            // Tests the folder, not the file. If the document lies in a read-only place, the PDF
            // moves to the first writable folder of the usual list. A path given by the caller
            // does not go through this test.
            if (!QFileInfo(QFileInfo(path).absolutePath()).isWritable())
                path = defaultPdfName(view);
        }
        printer->setOutputFileName(path);
        written = path.toStdString();
    } else {
        // On a real printer pdfPath is not used, and written receives the printer's name instead
        // of a file.
        written = printer->printerName().toStdString();
    }
    // With no parent the job cannot be cancelled, so an unsuccessful one is reported as Failed
    // here.
    return runJob(view, *printer, nullptr, error) ? PrintResult::Printed : PrintResult::Failed;
}

void ShowReportKindMenu(CViewGraphContainer& view, QWidget* anchor)
{
    if (!hasProfile(view) || !anchor)
        return;
    QMenu menu(anchor);
    // The choice may hold the view by reference because exec below does not return until the menu
    // is closed.
    FillReportKindMenu(menu, CViewGraphContainer::GetReportKind(view.GetSrcDoc()),
                       [&view](int kind) { view.SetReportKind(kind, true); });
    menu.exec(anchor->mapToGlobal(QPoint(0, anchor->height())));
}

CQRVPreviewView* MakeReportPreview(CViewGraphContainer& view, QWidget* parent)
{
    LoadPageSetup(kGraphViewClass);
    QPointer<CViewGraphContainer> target(&view);
    // Each call of this function builds a new report printer on the live view, and returns null
    // once the view is gone. Whether the view has a profile is determined just once, when the
    // preview is made.
    auto* preview = new CQRVPreviewView(
        [target]() -> std::unique_ptr<IPrintable> {
            if (!target)
                return nullptr;
            return std::make_unique<CReportPrinter>(*target);
        },
        [] { return gdi::DeviceInfo::Paged(*ApplicationPrinter()); }, kGraphViewClass, hasProfile(view), parent);
    preview->onReportFormat = [target](QWidget* anchor) {
        if (target)
            ShowReportKindMenu(*target, anchor);
    };
    // These three callbacks are stored in the preview they capture, so the plain pointer does not
    // outlast its object.
    preview->onFormatSetup = [preview] { EditPrintFormatOptions(preview); };
    preview->onPageSetup = [preview] { return DoPageSetup(kGraphViewClass, preview); };
    preview->onPrintSetup = [preview] { return DoPrintSetup(kGraphViewClass, preview); };
    preview->AttachDocument(view.GetSrcDoc());
    preview->UpdateControls();
    return preview;
}

}  // namespace qrv::print
