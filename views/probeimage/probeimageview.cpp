/*
 * Shows a document's probe layout in a widget, lets its markers be dragged with the mouse, and
 * sends the same picture to paper, the print preview and the clipboard. Document hints arrive in
 * OnUpdate, which reloads the affected part of the shared drawing object; relayout then fits it to
 * the canvas and drops the saved background, which the next paint rebuilds. Markers are painted
 * over that background each time, so a drag needs no full redraw. Rendering for the clipboard
 * borrows the same drawing object and must restore the screen layout afterwards, while the page
 * printer loads a drawing of its own.
 */
#include "data/probedocument.h"
#include "data/profiledocument.h"
#include "data/srcdoc.h"
#include "data/uiservices.h"
#include "library/probesetup.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/targets.h"
#include "settings/printsettings.h"
#include "settings/settings.h"
#include "settings/units.h"
#include "ui/common/programtoolbar.h"
#include "ui/controls/uitexts.h"
#include "views/print/pagesetup.h"
#include "views/print/printjob.h"
#include "views/print/printpreview.h"
#include "views/print/reportprinter.h"
#include "views/probeimage/probeimage.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QSvgGenerator>
#include <QVBoxLayout>

#include <algorithm>

using qrv::Rect;
using qrv::gdi::DC;
using qrv::ui::ResourceText;

namespace {

// The key for the page setup and the margins. Printing, the preview and the page printer have to
// pass the same one, or the page would be laid out with other margins than those loaded.
constexpr const char* kViewClass = "CViewProbeImage";
// With this product feature, probes 0 and 1 share one position, so mouseMove moves both when
// either is dragged.
constexpr int kFeatureTwinChannels = 12;

constexpr int kHintLinks = 320;  // library links changed or a template applied

// Measures the font selected at the time of the call, so select the font first. The result is in
// the units of that DC and can't be carried over to another device.
int lineHeight(DC& dc)
{
    const qrv::gdi::TextMetrics tm = dc.GetTextMetrics();
    return tm.height + tm.externalLeading;
}

// The one printed page: header, the picture with its markers, the probe
// table, footer.
class CProbeImagePrinter : public qrv::print::IPrintable {
public:
    // Keeps a plain pointer to the document, which must outlive the job, but its own copy of the
    // options, so later changes in the view don't affect this job.
    CProbeImagePrinter(CSrcDoc* document, ProbePrintOptions options) : m_pDocument(document), m_options(options) {}

    // Returns false when there is no document or no probe layout, so a job with nothing to draw is
    // refused before any page begins.
    bool OnPreparePrinting(qrv::print::CPrintInfo& info) override
    {
        info.minPage = info.maxPage = 1;
        return m_pDocument && m_pDocument->GetProbeDocument();
    }
    // Measures the bold header font once on the output device. OnPrint takes its spacing from
    // m_nH, which is 0 until this has run.
    void OnBeginPrinting(DC& dc, qrv::print::CPrintInfo&) override
    {
        m_font = dc.PointFont(100);
        m_font.weight = 700;
        const qrv::gdi::Font old = dc.SelectFont(m_font);
        m_nH = lineHeight(dc);
        dc.SelectFont(old);
    }
    void OnPrint(DC& dc, qrv::print::CPrintInfo& info) override
    {
        CProbeDocument* layout = m_pDocument ? m_pDocument->GetProbeDocument() : nullptr;
        if (!layout)
            return;
        // Loading the drawing and building the table both read the layout, so the guard has to
        // live until the end of the page.
        CKeepUnmodified keep(m_pDocument);
        const int h = m_nH;
        const Rect m = qrv::GetMarginRectForDC(kViewClass, dc.Device());
        const int pageW = dc.GetDeviceCaps(qrv::gdi::Cap::HorzRes), pageH = dc.GetDeviceCaps(qrv::gdi::Cap::VertRes);
        dc.SetBkMode(qrv::gdi::BkMode::Transparent);
        dc.SelectFont(m_font);
        // Rules are a twelfth of a line thick but at least 1 unit: a height of 100 gives 8, while
        // a height of 10 would give 0 and is raised to 1.
        dc.SelectPen(qrv::gdi::Pen(qrv::gdi::PenStyle::Solid, std::max(1, h / 12), 0));
        // Header: the path, or the title when the path is long.
        std::string head = m_pDocument->GetPathName();
        // The limit counts bytes of the string, so a path with many non-ASCII characters gives way
        // to the title sooner than 68 visible characters.
        if (head.size() > 68 || head.empty())
            head = m_pDocument->GetTitle();
        dc.SetTextAlign(qrv::gdi::TextAlign::Left | qrv::gdi::TextAlign::Top);
        dc.TextOut(m.left, m.top, QString::fromStdString(head));
        dc.MoveTo(m.left, m.top + 3 * h / 2);
        dc.LineTo(pageW - m.right, m.top + 3 * h / 2);
        // Footer.
        const int footer = pageH - h - m.bottom;
        // The footer text starts one line above the bottom margin and its rule one line higher.
        // With a page height of 3000, a bottom margin of 100 and h of 40, the text is at 2860 and
        // the rule at 2820.
        dc.MoveTo(m.left, footer - h);
        dc.LineTo(pageW - m.right, footer - h);
        const std::string rights =
            qrv::print::Shell().copyrightText ? qrv::print::Shell().copyrightText() : std::string();
        dc.TextOut(m.left, footer, QString::fromStdString(rights));
        // Right alignment makes the x coordinate the right end of the text, so the page number
        // finishes at the margin. Left alignment is set again below because the body is drawn with
        // the same DC.
        dc.SetTextAlign(qrv::gdi::TextAlign::Right | qrv::gdi::TextAlign::Top);
        dc.TextOut(pageW - m.right, footer, ResourceText(1036, "Page %d").replace("%d", QString::number(info.currentPage)));
        dc.SetTextAlign(qrv::gdi::TextAlign::Left | qrv::gdi::TextAlign::Top);
        // Body, in the normal weight.
        qrv::gdi::Font body = m_font;
        body.weight = 400;
        dc.SelectFont(body);
        // A separate drawing object keeps the page geometry away from the one the view uses for
        // painting and hit testing. The print options go in before the probes are counted and
        // drawn.
        CProbeImageDrawing drawing;
        drawing.PrintOptions() = m_options;
        drawing.Load(layout, m_pDocument->GetProfileDocument());
        int listed = 0;
        for (int p = 0; p < int(drawing.Markers().size()); ++p)
            listed += drawing.IsListed(p) ? 1 : 0;
        // The count of listed probes has to be known first, because the layout reserves room for
        // the table. The three drawing calls below use the rectangles computed here.
        drawing.ComputePageLayout(Rect{0, 0, pageW, pageH}, m, h, listed);
        drawing.DrawBackground(dc, true, h);
        drawing.DrawMarkers(dc, true, false);
        drawing.DrawProbeTable(dc, *layout, h);
    }
    void OnEndPrinting(DC&, qrv::print::CPrintInfo&) override {}

private:
    CSrcDoc* m_pDocument;
    ProbePrintOptions m_options;
    qrv::gdi::Font m_font;
    int m_nH = 0;
};

}  // namespace

// The surface the picture is drawn on; the mouse works here.
class CProbeImageCanvas : public QWidget {
public:
    explicit CProbeImageCanvas(CViewProbeImage* view) : QWidget(view), m_view(view)
    {
        // Without tracking, Qt sends move events only while a button is held, and the cursor shape
        // and the position panes would not follow a free pointer.
        setMouseTracking(true);
        setFocusPolicy(Qt::ClickFocus);
        // Qt doesn't erase the widget before painting, so paintCanvas has to cover every pixel. It
        // does so by drawing a background image of exactly the canvas size.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override { m_view->paintCanvas(); }
    void resizeEvent(QResizeEvent*) override { m_view->relayout(); }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            m_view->mousePress(e->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* e) override { m_view->mouseMove(e->position().toPoint()); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            m_view->mouseRelease();
    }
    void leaveEvent(QEvent*) override
    {
        // A dragged marker stays inside the picture even when the pointer leaves, so its position
        // remains on show. Otherwise the far-off point lies outside the picture, which makes
        // updateStatusPanes clear the x and y panes.
        if (!m_view->m_bDragging) {
            m_view->m_lastMouse = QPoint(-30000, -30000);
            m_view->updateStatusPanes(false);
        }
    }

private:
    CViewProbeImage* m_view;
};

CViewProbeImage::CViewProbeImage(const ViewContext& context, QWidget* parent) : CView(context, parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_canvas = new CProbeImageCanvas(this);
    layout->addWidget(m_canvas, 1);
    // Said in place of the picture when there is no layout to draw.
    m_note = new QLabel(m_canvas);
    m_note->setAlignment(Qt::AlignCenter);
    m_note->setWordWrap(true);
    m_note->setMargin(12);
    // The note covers the whole canvas, so it lets mouse events through to the widget below.
    m_note->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_note->hide();
    m_status = new QStatusBar(this);
    m_status->setSizeGripEnabled(false);
    // Bar 167: the printed attributes, with its own 24 x 24 picture.
    auto* options = new CQR_ToolBar(m_status);
    options->setIconSize(QSize(24, 24));
    QAction* attributes = options->AddCommand(ID_PRINT_OPTIONS);
    attributes->setText(ResourceText(51313, "Printed Attributes"));
    options->LoadImageBitmap(QImage(QStringLiteral(":/IMAGES/167.png")));
    connect(attributes, &QAction::triggered, this, [this] { OnPrintOptions(); });
    m_status->addWidget(options);
    // The empty label takes up the spare width between the tool bar and the panes.
    m_status->addWidget(new QLabel(m_status), 1);
    // A minimum width taken from a long sample text keeps the panes from changing size as the
    // numbers change during a move.
    const int digits = fontMetrics().horizontalAdvance(QStringLiteral("00000.000 mm"));
    for (QLabel*& pane : m_panes) {
        pane = new QLabel(m_status);
        pane->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        pane->setMinimumWidth(digits);
        pane->setFrameShape(QFrame::Panel);
        pane->setFrameShadow(QFrame::Sunken);
        m_status->addPermanentWidget(pane);
    }
    layout->addWidget(m_status);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

CViewProbeImage::~CViewProbeImage() = default;

// Returns null without a document or without a layout. Callers test for it because the layout can
// be absent while the view exists.
CProbeDocument* CViewProbeImage::layout() const { return GetDocument() ? GetDocument()->GetProbeDocument() : nullptr; }

// Pane numbers 2 to 4 map to m_panes[0] to m_panes[2]; another number gives an empty string.
QString CViewProbeImage::PaneText(int pane) const
{
    return pane >= 2 && pane <= 4 ? m_panes[pane - 2]->text() : QString();
}

// Loads the whole drawing again, or unloads it when there is no layout. Only hint 1, which
// OnInitialUpdate passes too, replaces the unit with the program's default, and only in the
// drawing. The print options are read once per view, so a later reload doesn't overwrite what the
// options dialog has set.
void CViewProbeImage::fullReload(int hint)
{
    CSrcDoc* doc = GetDocument();
    CKeepUnmodified keep(doc);
    if (!m_bOptionsRead) {
        m_drawing.PrintOptions() = ProbePrintOptions::Read();
        m_bOptionsRead = true;
    }
    if (doc && doc->HasDocumentType() && doc->GetProbeDocument()) {
        m_drawing.Load(doc->GetProbeDocument(), doc->GetProfileDocument());
        // A document just opened or made shows the program's distance unit.
        if (hint == 1)
            m_drawing.SetUnit(qrv::Ui().DefaultDistanceUnit());
    } else
        m_drawing.Unload();
    updateStatusPanes(true);
    relayout();
}

void CViewProbeImage::OnInitialUpdate()
{
    // A window opened on a document already open draws its layout at once,
    // as it would have on opening the document; a view the opening has
    // loaded keeps what it shows.
    if (!m_drawing.IsLoaded())
        fullReload(1);
}

// Handles hints in three stages: full reloads, then id 3, which unloads without reading the
// document, and last the partial updates, which need a loaded layout.
HintEffect CViewProbeImage::OnUpdate(ISrcDocView* sender, const UpdateHint& hint)
{
    const int id = hint.id;
    // Id 0 forces a reload only when it comes with neither a sender nor an object.
    if (id == 1 || id == 2 || id == kHintLinks || (id == 0 && !sender && !hint.HasObject())) {
        fullReload(id);
        return HintEffect::ReadOnly;
    }
    if (id == 3) {
        m_drawing.Unload();
        relayout();
        return HintEffect::ReadOnly;
    }
    CProbeDocument* doc = layout();
    // While mouseMove sends its own position hints, the marker has already been updated, so they
    // are ignored here. The reload and unload hints above still get through.
    if (m_bSending || !doc || !m_drawing.IsLoaded())
        return HintEffect::ReadOnly;
    // The cases below read the layout, and a read may create a missing block. The guard keeps that
    // from leaving the layout marked as modified.
    CSubDocument::PreserveModified keep(*doc);
    switch (id) {
    case HINT_DISPLAY_ATTRIBUTES:
    case HINT_PROBE_DISPLAY:
        // Gridlines belong to the saved background, so this case needs relayout to discard it. The
        // same holds for the picture, area, unit and option cases below.
        m_drawing.LoadGridlines(*doc);
        relayout();
        break;
    case HINT_PROBE_PICTURE: {
        std::string name;
        doc->GetImageName(name);
        m_drawing.LoadPicture(name);
        updateStatusPanes(true);
        relayout();
        break;
    }
    case HINT_PROBE_AREA_WIDTH:
    case HINT_PROBE_AREA_HEIGHT:
        m_drawing.LoadArea(*doc);
        relayout();
        break;
    case HINT_PROBE_DISTANCE_UNIT:
        m_drawing.Load(doc, GetDocument()->GetProfileDocument());
        updateStatusPanes(true);
        relayout();
        break;
    case HINT_PROBE_STRETCH:
    case HINT_PROBE_DISPLAY_IMAGE:
    case HINT_PROBE_FLOW:
    case HINT_PROBE_LAGS:
        m_drawing.LoadOptions(*doc);
        relayout();
        break;
    case HINT_PROBE_POSITION:
    case HINT_PROBE_ENABLED:
    case HINT_PROBE_AIR:
        // Position, enabled and air hints affect the marker only, so the costly background stays
        // valid and just the hit rectangles are computed again.
        m_drawing.UpdateMarker(*doc, int(hint.Number(-1)));
        refreshHits();
        m_canvas->update();  // the saved background, the markers again
        break;
    case HINT_PROBE_COUNT:
        m_drawing.RebuildMarkers(*doc, GetDocument()->GetProfileDocument());
        refreshHits();
        m_canvas->update();
        break;
    default: break;
    }
    return HintEffect::ReadOnly;
}

// Fits the drawing to the present canvas size and schedules a full repaint. Call it after a change
// to anything in the background, and after the drawing has been laid out for another size.
void CViewProbeImage::relayout()
{
    // Despite its name, this is a one-pixel scratch image. It exists only to give a DC for
    // measuring text outside a paint event.
    QImage probe(1, 1, QImage::Format_RGB32);
    {
        qrv::gdi::PainterTarget target(&probe);
        DC dc(target, qrv::gdi::DeviceInfo::Display({1, 1}, logicalDpiY()));
        dc.SelectFont(dc.PointFont(100));
        m_nTextHeight = lineHeight(dc);
    }
    m_drawing.ComputeScreenLayout(Rect{0, 0, m_canvas->width(), m_canvas->height()}, m_nTextHeight);
    updateNote();
    // A null image has size 0 x 0, which differs from the canvas size and so makes paintCanvas
    // build the background anew.
    m_background = QImage();
    // Has to follow ComputeScreenLayout, because the hit rectangles depend on where the new layout
    // places the markers.
    refreshHits();
    m_canvas->update();
}

void CViewProbeImage::updateNote()
{
    // The note is in no Qt layout, so its size is set by hand. Each canvas resize gets here
    // through relayout.
    m_note->setGeometry(m_canvas->rect());
    if (m_drawing.IsLoaded()) {
        m_note->hide();
        return;
    }
    // A run downloaded or recorded without a layout says so rather than
    // leaving the window blank.
    CSrcDoc* doc = GetDocument();
    const bool profile = doc && doc->HasDocumentType() && doc->GetProfileDocument();
    m_note->setText(profile ? ResourceText(61900, "This profile has no probe layout.")
                            : ResourceText(61901, "No probe layout is open."));
    m_note->show();
}

void CViewProbeImage::changeEvent(QEvent* event)
{
    // The note's text was fetched in the old language, so it is fetched again.
    if (event->type() == QEvent::LanguageChange)
        updateNote();
    CView::changeEvent(event);
}

// isVisibleTo reports whether the note itself is hidden, even when the view is not yet on the
// screen, so the text can be read before the window is shown.
QString CViewProbeImage::NoteText() const { return m_note->isVisibleTo(this) ? m_note->text() : QString(); }

void CViewProbeImage::refreshHits()
{
    QImage scratch(1, 1, QImage::Format_RGB32);
    qrv::gdi::PainterTarget target(&scratch);
    // The scratch image has one pixel, but the device description carries the real canvas size and
    // resolution, so the rectangles come out in canvas coordinates.
    DC dc(target, qrv::gdi::DeviceInfo::Display({m_canvas->width(), m_canvas->height()}, logicalDpiY()));
    dc.SelectFont(dc.PointFont(100));
    m_drawing.ComputeHitRects(dc);
}

void CViewProbeImage::paintCanvas()
{
    const QSize size = m_canvas->size();
    // True after a resize and after relayout has discarded the image. A marker update leaves the
    // size equal and skips the whole block.
    if (m_background.size() != size) {
        // A full paint: everything but the markers, kept to restore under moved markers.
        m_background = QImage(size, QImage::Format_RGB32);
        m_background.fill(palette().color(QPalette::Button));
        if (m_drawing.IsLoaded()) {
            // This inner target ends with its block, so painting into the image is finished before
            // the image is drawn on the canvas below.
            qrv::gdi::PainterTarget target(&m_background);
            DC dc(target, qrv::gdi::DeviceInfo::Display({size.width(), size.height()}, logicalDpiY()));
            dc.SelectFont(dc.PointFont(100));
            m_drawing.DrawBackground(dc, false, m_nTextHeight);
        }
    }
    qrv::gdi::PainterTarget target(m_canvas);
    target.painter().drawImage(0, 0, m_background);
    if (!m_drawing.IsLoaded())
        return;
    DC dc(target, qrv::gdi::DeviceInfo::Display({size.width(), size.height()}, logicalDpiY()));
    dc.SelectFont(dc.PointFont(100));
    m_drawing.DrawMarkers(dc, false, true);
}

// Lays the shared drawing out for the requested size, draws it, and then puts the screen layout
// back. Without a loaded layout it returns the plain background colour and leaves the screen
// layout alone.
QImage CViewProbeImage::RenderImage(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(palette().color(QPalette::Button));
    CProbeImageDrawing& d = m_drawing;
    if (!d.IsLoaded())
        return image;
    qrv::gdi::PainterTarget target(&image);
    DC dc(target, qrv::gdi::DeviceInfo::Display({size.width(), size.height()}, logicalDpiY()));
    dc.SelectFont(dc.PointFont(100));
    // The text height is measured on this image's own DC rather than taken from m_nTextHeight,
    // which belongs to the canvas.
    const int h = lineHeight(dc);
    d.ComputeScreenLayout(Rect{0, 0, size.width(), size.height()}, h);
    d.DrawBackground(dc, false, h);
    d.DrawMarkers(dc, false, false);
    // The target is still in scope at the return, so painting is ended explicitly before the image
    // is handed out.
    target.End();
    relayout();  // the screen's layout again
    return image;
}

QByteArray CViewProbeImage::RenderSvg(const QSize& size)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    // Using the screen's resolution keeps the text in the same proportion to the picture as in the
    // view.
    svg.setResolution(logicalDpiY());
    svg.setTitle(QStringLiteral("QRV EMF"));
    if (GetDocument())
        svg.setDescription(QString::fromStdString(GetDocument()->GetPathName()));
    {
        // The SVG generator completes its output when painting ends. This block closes the target
        // first, so the bytes returned below hold the whole document.
        qrv::gdi::PainterTarget target(&svg);
        DC dc(target, qrv::gdi::DeviceInfo::Picture({size.width(), size.height()}, logicalDpiY()));
        dc.SelectFont(dc.PointFont(100));
        const int h = lineHeight(dc);
        if (m_drawing.IsLoaded()) {
            m_drawing.ComputeScreenLayout(Rect{0, 0, size.width(), size.height()}, h);
            m_drawing.DrawBackground(dc, false, h);
            m_drawing.DrawMarkers(dc, false, false);
        }
    }
    // The drawing may have been laid out for another size, so the canvas geometry and hit
    // rectangles are restored.
    relayout();
    return bytes;
}

// Offers one clipboard entry in three formats, so the receiving program can choose vector, bitmap
// or text. Both pictures are rendered at the canvas size.
void CViewProbeImage::OnCopy()
{
    CProbeDocument* doc = layout();
    if (!doc || !m_drawing.IsLoaded())
        return;
    const QSize size = m_canvas->size();
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("image/svg+xml"), RenderSvg(size));
    mime->setImageData(RenderImage(size));
    // The renderings above use the data already loaded; building the table reads the layout itself
    // and so needs the guard.
    CKeepUnmodified keep(GetDocument());
    mime->setText(QString::fromStdString(m_drawing.BuildProbeText(*doc)));
    // The clipboard takes ownership of the mime object, so it must not be deleted or used after
    // this call.
    QApplication::clipboard()->setMimeData(mime);
}

bool CViewProbeImage::OnPrintOptions()
{
    QDialog dialog(this);
    dialog.setWindowTitle(ResourceText(51314, "Print Format Options"));
    auto* colours = new QCheckBox(ResourceText(51315, "&Print probes in color"), &dialog);
    auto* disabled = new QCheckBox(ResourceText(51316, "Print &disabled probes"), &dialog);
    auto* backfill = new QCheckBox(ResourceText(51317, "&Use \"Image backfill\" color"), &dialog);
    // A reference to the drawing's own options. They change only after OK, so Cancel leaves them
    // as they were, and the next print or preview picks up the new values.
    ProbePrintOptions& o = m_drawing.PrintOptions();
    colours->setChecked(o.colours);
    disabled->setChecked(o.disabledProbes);
    backfill->setChecked(o.backfill);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(colours);
    layout->addWidget(disabled);
    layout->addWidget(backfill);
    layout->addStretch(1);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    o.colours = colours->isChecked();
    o.disabledProbes = disabled->isChecked();
    o.backfill = backfill->isChecked();
    o.Write();
    return true;
}

void CViewProbeImage::OnPrint()
{
    QPrinter* printer = qrv::print::ApplicationPrinter();
    // Loaded before the print dialog opens, so the setup for this view is in place when the user
    // sees it and when the job asks for margins.
    qrv::LoadPageSetup(kViewClass);
    QPrintDialog dialog(printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    CProbeImagePrinter job(GetDocument(), m_drawing.PrintOptions());
    std::string error;
    // A job that fails without an error text ends without a message.
    if (!qrv::print::PrintToPrinter(job, *printer, error) && !error.empty())
        QMessageBox::warning(this, QString(), QString::fromStdString(error));
}

void CViewProbeImage::OnPrintPreview()
{
    qrv::LoadPageSetup(kViewClass);
    CSrcDoc* doc = GetDocument();
    const ProbePrintOptions options = m_drawing.PrintOptions();
    QDialog frame(this);
    frame.setWindowTitle(ResourceText(51318, "Print Preview"));
    auto* preview = new qrv::print::CQRVPreviewView(
        [doc, options]() -> std::unique_ptr<qrv::print::IPrintable> {
            // The factory makes a new job at each call from the captured pointer and a copy of the
            // options, so a job shares no state with an earlier one.
            return std::make_unique<CProbeImagePrinter>(doc, options);
        },
        [] { return qrv::gdi::DeviceInfo::Paged(*qrv::print::ApplicationPrinter()); }, kViewClass, false, &frame);
    // Checked before the frame is shown, so a document without a layout brings a message instead
    // of an empty preview. The preview is a child of the frame and is destroyed with it.
    if (preview->PageCount() == 0) {
        QMessageBox::warning(this, QString(), ResourceText(51319, "The print preview could not be started."));
        return;
    }
    preview->onClose = [&frame] { frame.accept(); };
    preview->onPrint = [this, &frame] {
        // The preview closes first, so the print dialog doesn't open on top of it.
        frame.accept();
        OnPrint();
    };
    auto* layout = new QVBoxLayout(&frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(preview);
    frame.resize(window()->size());
    frame.exec();
}

// Returns false for a foreign id so that it can be handled elsewhere. For its own ids it returns
// true even when the command is disabled, which uses the command up without running it.
bool CViewProbeImage::OnCommand(int id, qrv::cmd::CmdMsg& msg)
{
    switch (id) {
    case ID_PRINT_OPTIONS:
    case ID_EDIT_COPY:
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_PREVIEW: break;
    default: return false;
    }
    const bool enabled = GetDocument() && GetDocument()->HasDocumentType();
    // An update request only sets the enabled state of the menu item or button; the command must
    // not run here.
    if (msg.IsUpdate()) {
        msg.ui->Enable(enabled);
        return true;
    }
    if (!enabled)
        return true;
    switch (id) {
    case ID_PRINT_OPTIONS: OnPrintOptions(); break;
    case ID_EDIT_COPY: OnCopy(); break;
    case ID_FILE_PRINT: OnPrint(); break;
    // The first switch let just four ids through, so only the print preview is left for the
    // default case.
    default: OnPrintPreview(); break;
    }
    return true;
}

// --- Mouse -----------------------------------------------------------------------------------

void CViewProbeImage::mousePress(QPoint p)
{
    m_lastMouse = p;
    m_nHit = -1;
    const Rect& pic = m_drawing.Picture();
    if (!m_drawing.IsLoaded() || !layout() || p.x() < pic.left || p.x() >= pic.right || p.y() < pic.top ||
        p.y() >= pic.bottom)
        return;
    std::vector<CProbeMarker>& markers = m_drawing.Markers();
    // Searches from the last marker down, so where hit rectangles overlap the highest index wins:
    // with markers 2 and 5 under the pointer, 5 is dragged.
    for (int i = int(markers.size()) - 1; i >= 0; --i) {
        const Rect& r = markers[i].hit;
        if (p.x() >= r.left && p.x() < r.right && p.y() >= r.top && p.y() < r.bottom) {
            m_nHit = i;
            break;
        }
    }
    if (m_nHit < 0)
        return;
    m_bDragging = true;
    // Recording the press point means that a click without movement writes no position, since
    // mouseMove acts only when the point differs.
    m_lastDrag = p;
    // With the mouse grabbed, moves and the release reach the canvas even when the pointer is
    // outside it. mouseRelease has to give the grab back.
    m_canvas->grabMouse();
}

void CViewProbeImage::mouseMove(QPoint p)
{
    const Rect& pic = m_drawing.Picture();
    if (m_bDragging) {
        // The pointer stays inside the picture while a marker is dragged.
        p.setX(std::clamp(p.x(), pic.left, std::max(pic.left, pic.right - 1)));
        // The far edges are exclusive: with top 20 and bottom 320, y stays within 20 to 319. The
        // inner max keeps the upper bound from falling below the lower one for an empty picture,
        // which std::clamp requires.
        p.setY(std::clamp(p.y(), pic.top, std::max(pic.top, pic.bottom - 1)));
    }
    m_lastMouse = p;
    int x = 0, y = 0;
    CProbeDocument* doc = layout();
    // Writes to the layout only when the pointer has reached another pixel and that point converts
    // to a length.
    if (m_bDragging && doc && p != m_lastDrag && m_drawing.PointToLength(p, x, y)) {
        m_lastDrag = p;
        const int probe = m_nHit;
        // Set around all the notifications, so that OnUpdate ignores the view's own hints. The
        // layout is written first, because the marker and the other views read the position from
        // it.
        m_bSending = true;
        doc->SetProbePosition(probe, x, y);
        m_drawing.UpdateMarker(*doc, probe);
        GetDocument()->UpdateAllViews(this, UpdateHint(HINT_PROBE_POSITION, probe));
        if (qrv::HasProductFeature(kFeatureTwinChannels) && (probe == 0 || probe == 1)) {
            // The other one of the pair: probe 0 gives 1 and probe 1 gives 0. It receives the same
            // position and a hint of its own.
            const int twin = 1 - probe;
            doc->SetProbePosition(twin, x, y);
            m_drawing.UpdateMarker(*doc, twin);
            GetDocument()->UpdateAllViews(this, UpdateHint(HINT_PROBE_POSITION, twin));
        }
        m_bSending = false;
        // Done once, after both possible moves. The saved background is kept, so the repaint
        // restores it and draws the markers at their new places.
        refreshHits();
        m_canvas->update();
    }
    // The cursor keeps its shape during a drag, even if the pointer passes over other markers.
    if (!m_bDragging) {
        // The cursor: over a marker, over the picture, elsewhere.
        Qt::CursorShape shape = Qt::ArrowCursor;
        if (m_drawing.IsLoaded() && p.x() >= pic.left && p.x() < pic.right && p.y() >= pic.top && p.y() < pic.bottom) {
            shape = Qt::CrossCursor;
            for (const CProbeMarker& m : m_drawing.Markers())
                if (p.x() >= m.hit.left && p.x() < m.hit.right && p.y() >= m.hit.top && p.y() < m.hit.bottom)
                    shape = Qt::SizeAllCursor;
        }
        m_canvas->setCursor(shape);
    }
    updateStatusPanes(false);
}

// Ends a drag and tells the other views once, with the dragged probe's index. This is sent even if
// the marker never moved; a release without a drag does nothing.
void CViewProbeImage::mouseRelease()
{
    if (!m_bDragging)
        return;
    m_bDragging = false;
    m_canvas->releaseMouse();
    if (GetDocument())
        GetDocument()->UpdateAllViews(this, UpdateHint(HINT_PROBE_DRAG_ENDED, m_nHit));
}

// Shows the pointer's position, not the marker's, converted to the drawing's unit with three
// decimals. A full update also sets the unit name and forgets the last pointer position, so x and
// y stay blank until the next mouse move.
void CViewProbeImage::updateStatusPanes(bool full)
{
    if (!GetDocument() || !m_drawing.IsLoaded()) {
        for (QLabel* pane : m_panes)
            pane->clear();
        return;
    }
    if (full) {
        std::string unit;
        qrv::LengthUnitText(unit, m_drawing.Unit());
        m_panes[2]->setText(QString::fromStdString(unit));
        m_lastMouse = QPoint(-30000, -30000);
    }
    const Rect& pic = m_drawing.Picture();
    const QPoint p = m_lastMouse;
    int x = 0, y = 0;
    // The picture test comes first, so the far-off point that stands for no pointer clears both
    // panes. A failed conversion does the same.
    if (p.x() >= pic.left && p.x() < pic.right && p.y() >= pic.top && p.y() < pic.bottom &&
        m_drawing.PointToLength(p, x, y)) {
        std::string tx, ty;
        qrv::FormatLength(tx, x, m_drawing.Unit(), 3);
        qrv::FormatLength(ty, y, m_drawing.Unit(), 3);
        m_panes[0]->setText(QString::fromStdString(tx));
        m_panes[1]->setText(QString::fromStdString(ty));
    } else {
        m_panes[0]->clear();
        m_panes[1]->clear();
    }
}

// Used by the printed-page test: the page printer of the view.
std::unique_ptr<qrv::print::IPrintable> MakeProbeImagePrinter(CSrcDoc* document, const ProbePrintOptions& options)
{
    return std::make_unique<CProbeImagePrinter>(document, options);
}
