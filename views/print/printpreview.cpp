/*
 * Shows a report as recorded pages on a grey canvas and lets its margins be dragged on two rulers.
 * Rebuild is the centre: it reads device and margins, records every page through the printable
 * from the factory, then lays out the canvas and refreshes the buttons. Paging and zooming reuse
 * the recordings, while a change of margins, settings or document leads back to Rebuild. The
 * canvas and rulers take page, scale and margins from the view; a finished drag returns through
 * UpdateMarginsFromRulers, which saves the margins and rebuilds. Lengths on the rulers are twips,
 * 1440 to the inch, measured from the page edge.
 */
#include "views/print/printpreview.h"

#include "data/srcdoc.h"
#include "settings/printsettings.h"
#include "settings/settings.h"
#include "ui/common/programtoolbar.h"
#include "ui/controls/uitexts.h"
#include "views/print/pagesetup.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace qrv::print {

using qrv::ui::DialogText;
using qrv::ui::ResourceText;

namespace {

// The row number is the stored unit setting. Each row starts with the twips in one unit: 1440 for
// an inch, 20 for a point, 240 for a pica. A centimetre is nearer 567, but 568 divides evenly into
// 284 and 142, so the marks fall on whole twips.
constexpr RulerUnit kUnits[] = {
    {1440, 180, 720, 1440, 90, 1100, "\""},
    {568, 142, 284, 568, 142, 1104, "cm"},
    {20, 120, 720, 720, 100, 1105, "pt"},
    {240, 240, 1440, 1440, 120, 1106, "pi"},
};
constexpr int kGap = 12;          // grey around the pages, pixels
constexpr int kRulerThickness = 16;
const double kZoomSteps[] = {1.0, 2.0, 4.0};

// The tool bar's text of a command: the part of its string after the line feed.
QString commandText(int id, const char* english)
{
    // "Previous page\nPrev Page" gives "Prev Page"; a string without a line feed is used whole.
    const QString s = ResourceText(id, english);
    const int nl = s.indexOf('\n');
    return nl >= 0 ? s.mid(nl + 1) : s;
}

}  // namespace

// An index outside 0 to 3 gives inches, so a bad stored setting cannot read past the table.
const RulerUnit& RulerUnitOf(int index) { return index >= 0 && index < 4 ? kUnits[index] : kUnits[0]; }

// Rounds to the nearest multiple of the unit's smallest move, then clamps. With a step of 90, 130
// gives 90 and 140 gives 180.
int SnapRulerPosition(int twips, const RulerUnit& unit, int low, int high)
{
    const int step = std::max(1, unit.minimumMove);
    int v = twips + step / 2;
    // Integer division rounds toward zero, so negative values need their own branch to round down:
    // -100 plus 45 is -55, which gives -90 and not 0.
    v = v >= 0 ? v / step * step : -((-v + step - 1) / step * step);
    // The limits win over the grid, so the result can lie between two steps. The inner max keeps
    // the range valid for std::clamp when high is below low.
    return std::clamp(v, low, std::max(low, high));
}

// --- The pages --------------------------------------------------------------------------

class CQRVPreviewView::Canvas : public QWidget {
public:
    // No automatic background, as paintEvent fills the whole widget itself.
    explicit Canvas(CQRVPreviewView* view) : QWidget(view), m_view(view) { setAutoFillBackground(false); }
    double scale = 0.1;  // screen pixels per device pixel
    // Slot 0 is the left page, slot 1 the one beside it. With pages 400 pixels wide they start at
    // x 12 and 424, one gap apart. Layout, painting and the rulers all use this, so they agree to
    // the pixel.
    QRect pageRect(int slot) const
    {
        const gdi::DeviceInfo& d = m_view->m_device;
        const int w = int(std::lround(d.page.cx * scale)), h = int(std::lround(d.page.cy * scale));
        return QRect(kGap + slot * (w + kGap), kGap, w, h);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(127, 127, 127));
        const gdi::DeviceInfo& d = m_view->m_device;
        const int shown = m_view->m_bTwoPages ? 2 : 1;
        for (int slot = 0; slot < shown; ++slot) {
            // m_nPage counts from 1, the recordings from 0. A slot past the last page stays grey.
            const int index = m_view->m_nPage - 1 + slot;
            if (index < 0 || index >= int(m_view->m_pages.size()))
                break;
            const QRect page = pageRect(slot);
            p.fillRect(page.translated(3, 3), QColor(64, 64, 64));
            p.fillRect(page, Qt::white);
            p.save();
            p.setClipRect(page);
            // The order matters: move to the page corner in screen pixels, scale, then move by the
            // printable offset, which is in device pixels and so must come after the scaling. A
            // recording has its origin at the printable area, not at the paper edge.
            p.translate(page.topLeft());
            p.scale(scale, scale);
            p.translate(d.printableOffset.x, d.printableOffset.y);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setRenderHint(QPainter::TextAntialiasing, true);
            m_view->m_pages[size_t(index)].play(&p);
            p.restore();
            p.setPen(Qt::black);
            // One pixel less, because drawRect with a one-pixel pen reaches a pixel beyond the
            // rectangle's width and height.
            p.drawRect(page.adjusted(0, 0, -1, -1));
        }
        if (m_view->m_nTrack >= 0) {
            // The tracking position is kept in the view's coordinates, so it is mapped to the
            // canvas, which may be scrolled.
            const QPoint at = mapFrom(m_view, m_view->m_bTrackVertical ? QPoint(0, m_view->m_nTrack) : QPoint(m_view->m_nTrack, 0));
            p.setPen(QPen(Qt::black, 1, Qt::DotLine));
            if (m_view->m_bTrackVertical)
                p.drawLine(0, at.y(), width(), at.y());
            else
                p.drawLine(at.x(), 0, at.x(), height());
        }
    }

private:
    CQRVPreviewView* m_view;
};

CQRVPreviewView::CQRVPreviewView(PrintableFactory factory, std::function<gdi::DeviceInfo()> device, const char* viewClass,
                                 bool reportFormat, QWidget* parent)
    : QWidget(parent), m_factory(std::move(factory)), m_deviceOf(std::move(device)), m_viewClass(viewClass ? viewClass : ""),
      m_bReportFormat(reportFormat)
{
    // Builds the tool bar, the scrolled canvas with its rulers and the status line, and ends with
    // Rebuild, which uses all of them and so must come last.
    setObjectName(QStringLiteral("PrintPreview"));
    // The command's picture where the program has one (its text then in the
    // tip), else its text.
    auto* bar = new CQR_ToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_pToolBar = bar;
    struct Button {
        int id;
        const char* english;
    };
    static const Button buttons[] = {
        {ID_PREVIEW_PRINT, "Print the document\n&Print..."},
        {ID_PREVIEW_COPY_PAGE, "Copy the first report page to the clipboard\nCopy to Clipboard"},
        {ID_PREVIEW_PAGE_SETUP, "Change the page margins\nPage Setup"},
        {0, nullptr},
        {ID_PREVIEW_REPORT_FORMAT, "Choose the report\nReport Format"},
        {ID_PREVIEW_FORMAT_SETUP, "Choose what printed reports show\nPrint Format Setup"},
        {0, nullptr},
        {ID_PREVIEW_PREV, "Previous page\nPrev Page"},
        {ID_PREVIEW_NEXT, "Next page\nNext Page"},
        {ID_PREVIEW_ZOOM_IN, "Larger\nZoom In"},
        {ID_PREVIEW_ZOOM_OUT, "Smaller\nZoom Out"},
        {0, nullptr},
        {ID_PREVIEW_ONE_PAGE, "One page\nOne Page"},
        {ID_PREVIEW_TWO_PAGES, "Two pages\nTwo Pages"},
        {0, nullptr},
        {ID_PREVIEW_CLOSE, "Close the preview\n&Close"},
    };
    for (const Button& b : buttons) {
        if (b.id == 0) {
            m_pToolBar->addSeparator();
            continue;
        }
        QAction* a = bar->AddCommand(b.id);
        a->setText(commandText(b.id, b.english));
        // The id is captured by value. Buttons and keys both go through Execute, so the same
        // checks apply to both.
        connect(a, &QAction::triggered, this, [this, id = b.id] { Execute(id); });
        m_actions[b.id] = a;
    }
    m_pStatus = new QLabel(this);
    m_pStatus->setContentsMargins(6, 2, 6, 2);

    m_pScroll = new QScrollArea(this);
    m_pScroll->setFrameShape(QFrame::NoFrame);
    m_pScroll->setBackgroundRole(QPalette::Dark);
    m_pScroll->setStyleSheet(QStringLiteral("QScrollArea { background: rgb(127,127,127); }"));
    m_pCanvas = new Canvas(this);
    m_pScroll->setWidget(m_pCanvas);
    // layoutCanvas sets the canvas size itself; a resizable widget would be stretched by the
    // scroll area instead.
    m_pScroll->setWidgetResizable(false);
    m_pHRuler = new CPreviewRuler(this, false, this);
    m_pVRuler = new CPreviewRuler(this, true, this);
    auto* corner = new QWidget(this);
    corner->setFixedSize(kRulerThickness, kRulerThickness);
    auto* grid = new QGridLayout;
    grid->setSpacing(0);
    grid->addWidget(corner, 0, 0);
    grid->addWidget(m_pHRuler, 0, 1);
    grid->addWidget(m_pVRuler, 1, 0);
    grid->addWidget(m_pScroll, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pToolBar);
    layout->addLayout(grid, 1);
    layout->addWidget(m_pStatus);
    // The pages follow the room the scroll area gives them.
    m_pScroll->viewport()->installEventFilter(this);
    for (QScrollBar* bar : {m_pScroll->horizontalScrollBar(), m_pScroll->verticalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            // Scrolling moves the page without a new layout, so the rulers have to look up its
            // position again.
            m_pHRuler->SyncToPreview();
            m_pVRuler->SyncToPreview();
        });
    Rebuild();
}

// Takes the view off the document's list, so the document does not send updates to a destroyed
// view.
CQRVPreviewView::~CQRVPreviewView() { AttachDocument(nullptr); }

// Leaves the old document before joining the new one. The same document again changes nothing, so
// the view is not added twice; null just detaches.
void CQRVPreviewView::AttachDocument(CSrcDoc* doc)
{
    if (m_pDoc == doc)
        return;
    if (m_pDoc)
        m_pDoc->RemoveView(this);
    m_pDoc = doc;
    if (m_pDoc)
        m_pDoc->AddView(this);
}

HintEffect CQRVPreviewView::OnUpdate(ISrcDocView*, const UpdateHint&)
{
    // A burst of hints (a recalculation sends several) records the pages once.
    if (!m_bRebuildPending) {
        m_bRebuildPending = true;
        // Runs when control is back in the event loop, after the burst. With this view as context,
        // the call is dropped if the view is destroyed first. The flag is cleared before Rebuild,
        // so a hint that arrives during the recording schedules another one.
        QTimer::singleShot(0, this, [this] {
            m_bRebuildPending = false;
            Rebuild();
        });
    }
    return HintEffect::ReadOnly;
}

// Device and margins are read afresh each time. The device must be set before the recording, which
// uses its measures, and the margins before the layout, which hands them to the rulers. Without a
// factory, or when it gives null, there are no pages.
void CQRVPreviewView::Rebuild()
{
    m_device = m_deviceOf ? m_deviceOf() : gdi::DeviceInfo::Display({800, 1100});
    m_margins = LoadPrintMargins(m_viewClass.empty() ? nullptr : m_viewClass.c_str());
    m_pages.clear();
    if (m_factory)
        if (std::unique_ptr<IPrintable> printable = m_factory())
            m_pages = RecordPages(*printable, m_device);
    // Keeps the page shown if it still exists: page 7 becomes 4 when only four pages remain. With
    // no pages the number stays 1.
    m_nPage = std::clamp(m_nPage, 1, std::max(1, PageCount()));
    if (PageCount() < 2)
        m_bTwoPages = false;
    layoutCanvas();
    UpdateControls();
}

// Turns device pixels into twips: 4960 pixels at 600 dpi are 11904. The product is formed in 64
// bits because a large page at a high resolution could overflow an int, and a resolution of 0
// counts as 1 to avoid a division by zero.
Size CQRVPreviewView::PageSizeTwips() const
{
    const int dx = std::max(1, m_device.dpiX), dy = std::max(1, m_device.dpiY);
    return Size{int(int64_t(m_device.page.cx) * 1440 / dx), int(int64_t(m_device.page.cy) * 1440 / dy)};
}

Rect CQRVPreviewView::PrintableAreaTwips() const { return GetUnprintableMargins(m_device, true); }

// Finds the scale at which the shown pages fit the viewport, multiplies it by the zoom step and
// resizes the canvas. A page of 800 by 1100 in a viewport of 824 by 1124 gets exactly 1.0, as a
// 12-pixel gap is taken from each side. Zero or tiny sizes are raised to 1, so nothing is divided
// by zero.
void CQRVPreviewView::layoutCanvas()
{
    const QSize view = m_pScroll->viewport()->size();
    const int shown = m_bTwoPages ? 2 : 1;
    // Two pages share the width with three gaps; the smaller of the two factors below makes both
    // directions fit.
    const double fitW = double(std::max(1, view.width() - (shown + 1) * kGap)) / std::max(1, shown * m_device.page.cx);
    const double fitH = double(std::max(1, view.height() - 2 * kGap)) / std::max(1, m_device.page.cy);
    const double scale = std::max(0.01, std::min(fitW, fitH) * kZoomSteps[std::clamp(m_nZoom, 0, 2)]);
    m_pCanvas->scale = scale;
    const QRect last = m_pCanvas->pageRect(shown - 1);
    // At least the size of the viewport, so the grey reaches its edges; when zoomed in, it is
    // larger and the scroll bars appear.
    m_pCanvas->resize(std::max(view.width(), last.right() + kGap), std::max(view.height(), last.bottom() + kGap));
    m_pCanvas->update();
    // After the resize, since the rulers read the page position from the canvas.
    m_pHRuler->SyncToPreview();
    m_pVRuler->SyncToPreview();
}

// The first page in the coordinates of this view, not of the screen. It moves with the scroll
// position, and the rulers map it on to their own coordinates.
QRect CQRVPreviewView::PageScreenRect() const
{
    const QRect page = m_pCanvas->pageRect(0);
    return QRect(m_pCanvas->mapTo(this, page.topLeft()), page.size());
}

// The pixel is in the view's coordinates, a y for the vertical ruler and an x for the other; a
// negative value hides the line.
void CQRVPreviewView::SetTrackingLine(bool vertical, int pixel)
{
    m_bTrackVertical = vertical;
    m_nTrack = pixel;
    m_pCanvas->update();
}

void CQRVPreviewView::UpdateMarginsFromRulers()
{
    const Size page = PageSizeTwips();
    // Left and top are the low markers themselves; right and bottom are distances from the far
    // edge. On a page 12240 twips wide, a high marker at 10800 means a right margin of 1440.
    const Rect m{m_pHRuler->LowMarker(), m_pVRuler->LowMarker(), page.cx - m_pHRuler->HighMarker(),
                 page.cy - m_pVRuler->HighMarker()};
    // Unchanged margins are neither saved nor recorded again, which matters while a drag updates
    // the preview on every move.
    if (m == m_margins)
        return;
    SavePrintMargins(m, m_viewClass.empty() ? nullptr : m_viewClass.c_str());
    Rebuild();
}

QString CQRVPreviewView::StatusText() const
{
    QString text = m_bTwoPages ? ResourceText(52410, "Pages %1-%2").arg(m_nPage).arg(m_nPage + 1)
                               : ResourceText(52411, "Page %1").arg(m_nPage);
    // With several pages, the page number and the count follow after a gap: "Page 2       2/5".
    if (PageCount() > 1)
        text = QStringLiteral("%1       %2/%3").arg(text).arg(m_nPage).arg(PageCount());
    return text;
}

// One set of rules for the buttons and for Execute. Commands that need a callback are off while it
// is not set; page setup, print setup, settings and close are always on.
bool CQRVPreviewView::IsCommandEnabled(int id) const
{
    switch (id) {
    case ID_PREVIEW_ONE_PAGE: return m_bTwoPages;
    case ID_PREVIEW_TWO_PAGES: return !m_bTwoPages && PageCount() > 1;
    case ID_PREVIEW_NEXT: return m_nPage < PageCount();
    case ID_PREVIEW_PREV: return m_nPage > 1;
    case ID_PREVIEW_ZOOM_IN: return m_nZoom < 2;
    case ID_PREVIEW_ZOOM_OUT: return m_nZoom > 0;
    case ID_PREVIEW_REPORT_FORMAT: return m_bReportFormat && bool(onReportFormat);
    case ID_PREVIEW_PRINT: return bool(onPrint);
    case ID_PREVIEW_COPY_PAGE: return bool(onCopyPage);
    case ID_PREVIEW_FORMAT_SETUP: return bool(onFormatSetup);
    case ID_PREVIEW_PAGE_SETUP:
    case ID_PREVIEW_PRINT_SETUP:
    case ID_PREVIEW_SETTINGS:
    case ID_PREVIEW_CLOSE: return true;
    default: return false;
    }
}

bool CQRVPreviewView::Execute(int id)
{
    // This test also protects the calls below: an empty std::function would throw, and the page
    // and zoom counters would leave their range. The result says whether the command was carried
    // out.
    if (!IsCommandEnabled(id))
        return false;
    switch (id) {
    case ID_PREVIEW_ONE_PAGE: m_bTwoPages = false; break;
    case ID_PREVIEW_TWO_PAGES:
        m_bTwoPages = true;
        // Two pages start at the fitting zoom. The left page may be at most the last but one, so
        // page 5 of 5 shows 4 and 5; the command needs more than one page, so this is at least 1.
        m_nZoom = 0;
        m_nPage = std::min(m_nPage, PageCount() - 1);
        break;
    case ID_PREVIEW_NEXT: ++m_nPage; break;
    case ID_PREVIEW_PREV: --m_nPage; break;
    case ID_PREVIEW_ZOOM_IN: ++m_nZoom; break;
    case ID_PREVIEW_ZOOM_OUT: --m_nZoom; break;
    case ID_PREVIEW_PRINT: onPrint(); return true;
    case ID_PREVIEW_COPY_PAGE: onCopyPage(); return true;
    case ID_PREVIEW_CLOSE:
        if (onClose)
            onClose();
        return true;
    case ID_PREVIEW_PAGE_SETUP:
        // A callback, if set, takes the place of the built-in dialog. The pages are recorded again
        // only when it reports a change.
        if (onPageSetup ? onPageSetup() : DoPageSetup(m_viewClass.c_str(), this))
            Rebuild();
        return true;
    case ID_PREVIEW_PRINT_SETUP:
        if (onPrintSetup ? onPrintSetup() : DoPrintSetup(m_viewClass.c_str(), this))
            Rebuild();
        return true;
    case ID_PREVIEW_SETTINGS:
        if (EditPreviewSettings(this)) {
            // Before Rebuild, whose layout syncs the rulers: that is where they read the unit
            // settings.
            m_pHRuler->ForgetUnits();
            m_pVRuler->ForgetUnits();
            Rebuild();
        }
        return true;
    case ID_PREVIEW_REPORT_FORMAT:
        // Passes the command's own tool button, so the callback can place a menu by it.
        onReportFormat(m_pToolBar->widgetForAction(m_actions[id]));
        Rebuild();
        return true;
    case ID_PREVIEW_FORMAT_SETUP:
        onFormatSetup();
        Rebuild();
        return true;
    default: return false;
    }
    // Reached by the page and zoom commands alone. The recordings still hold, so a new layout is
    // enough.
    layoutCanvas();
    UpdateControls();
    return true;
}

// To be called after any change of page, zoom, page count or callbacks, as the buttons do not
// follow by themselves.
void CQRVPreviewView::UpdateControls()
{
    for (auto& [id, action] : m_actions)
        action->setEnabled(IsCommandEnabled(id));
    m_pStatus->setText(StatusText());
}

void CQRVPreviewView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutCanvas();
}

bool CQRVPreviewView::eventFilter(QObject* watched, QEvent* event)
{
    // Resizing the canvas can show or hide a scroll bar, which resizes the viewport again; the
    // flag stops that from calling layoutCanvas inside itself. The event still goes on to the
    // viewport.
    if (watched == m_pScroll->viewport() && event->type() == QEvent::Resize && !m_bLayingOut) {
        m_bLayingOut = true;
        layoutCanvas();
        m_bLayingOut = false;
    }
    return QWidget::eventFilter(watched, event);
}

// Execute checks each command, so Page Down on the last page does nothing. Other keys go to the
// base class and from there to the parent.
void CQRVPreviewView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageDown: Execute(ID_PREVIEW_NEXT); break;
    case Qt::Key_PageUp: Execute(ID_PREVIEW_PREV); break;
    case Qt::Key_Escape: Execute(ID_PREVIEW_CLOSE); break;
    default: QWidget::keyPressEvent(event);
    }
}

// --- Rulers ---------------------------------------------------------------------------------

CPreviewRuler::CPreviewRuler(CQRVPreviewView* preview, bool vertical, QWidget* parent)
    : QWidget(parent), m_pPreview(preview), m_bVertical(vertical)
{
    if (vertical)
        setFixedWidth(kRulerThickness);
    else
        setFixedHeight(kRulerThickness);
    // Without tracking, moves would arrive only while a button is held, and the cursor could not
    // change over a marker.
    setMouseTracking(true);
    QFont f = font();
    f.setPixelSize(10);
    setFont(f);
}

QSize CPreviewRuler::sizeHint() const { return m_bVertical ? QSize(kRulerThickness, 100) : QSize(100, kRulerThickness); }

// Read at the first sync rather than in the constructor, and again after the settings have
// changed.
void CPreviewRuler::loadUnits()
{
    m_nUnit = GetRulerUnits();
    m_bDynamic = ReadSettingInt("Ruler", "Dynamic", 0) != 0;
    m_bUnitsLoaded = true;
}

// Takes page length, scale, origin and margins from the view. Runs after each layout and scroll,
// but not during a drag, where it would set the dragged marker back to the saved margin.
void CPreviewRuler::SyncToPreview()
{
    if (IsDragging())
        return;
    if (!m_bUnitsLoaded)
        loadUnits();
    const QRect page = m_pPreview->PageScreenRect();
    const Size twips = m_pPreview->PageSizeTwips();
    m_nExtent = m_bVertical ? twips.cy : twips.cx;
    // Screen pixels per twip, along this ruler's direction.
    m_dScale = double(m_bVertical ? page.height() : page.width()) / std::max(1, m_nExtent);
    const QPoint origin = mapFrom(m_pPreview, page.topLeft());
    m_nOrigin = m_bVertical ? origin.y() : origin.x();
    const Rect m = m_pPreview->Margins();
    m_nLow = m_bVertical ? m.top : m.left;
    // The high marker is a position from the page start, the margin a distance from the page end.
    // Overlapping margins are closed up: on a page of 12240, a left margin of 9000 and a right one
    // of 5000 put both markers at 7240.
    m_nHigh = m_nExtent - (m_bVertical ? m.bottom : m.right);
    m_nLow = std::clamp(m_nLow, 0, std::max(0, m_nHigh));
    m_nHigh = std::clamp(m_nHigh, m_nLow, m_nExtent);
    update();
}

// The two conversions work in this ruler's coordinates. With an origin of 20 and 0.05 pixels per
// twip, 1440 twips lie at pixel 92. One pixel then covers 20 twips, so going to pixels and back is
// not exact.
int CPreviewRuler::PixelOf(int twips) const { return m_nOrigin + int(std::lround(twips * m_dScale)); }
int CPreviewRuler::TwipsOf(int pixel) const { return m_dScale > 0 ? int(std::lround((pixel - m_nOrigin) / m_dScale)) : 0; }

bool CPreviewRuler::BeginDrag(int pixel)
{
    // The markers are drawn on the first page only, so they can be grabbed only there.
    if (m_pPreview->CurrentPage() != 1)
        return false;
    const int dl = std::abs(pixel - PixelOf(m_nLow)), dh = std::abs(pixel - PixelOf(m_nHigh));
    // A marker is caught within 4 pixels. At equal distance the low one is taken.
    if (std::min(dl, dh) > 4)
        return false;
    m_nDragging = dl <= dh ? 0 : 1;
    const QPoint p = mapTo(m_pPreview, m_bVertical ? QPoint(0, pixel) : QPoint(pixel, 0));
    m_pPreview->SetTrackingLine(m_bVertical, m_bVertical ? p.y() : p.x());
    return true;
}

// Moves the grabbed marker to the snapped position, within the printable area and never past the
// other marker. Outside a drag it does nothing.
void CPreviewRuler::DragTo(int pixel)
{
    if (m_nDragging < 0)
        return;
    const RulerUnit& unit = RulerUnitOf(m_nUnit);
    const Rect border = m_pPreview->PrintableAreaTwips();
    const int lowest = m_bVertical ? border.top : border.left;
    // The printable area is given as four edge widths, so the far limit is counted back from the
    // page end.
    const int highest = m_nExtent - (m_bVertical ? border.bottom : border.right);
    int low = lowest, high = highest;
    if (m_nDragging == 0)
        high = std::min(high, m_nHigh);
    else
        low = std::max(low, m_nLow);
    const int at = SnapRulerPosition(TwipsOf(pixel), unit, low, high);
    (m_nDragging == 0 ? m_nLow : m_nHigh) = at;
    // The tracking line shows the snapped position, not the mouse, so it marks where the margin
    // will be.
    const QPoint p = mapTo(m_pPreview, m_bVertical ? QPoint(0, PixelOf(at)) : QPoint(PixelOf(at), 0));
    m_pPreview->SetTrackingLine(m_bVertical, m_bVertical ? p.y() : p.x());
    update();
    if (m_bDynamic) {
        // The margins follow at once; the drag goes on.
        const int dragged = std::exchange(m_nDragging, -1);
        // With the drag state set to none, the sync inside the rebuild is not skipped, so the
        // ruler fits the new layout before the drag is restored.
        m_pPreview->UpdateMarginsFromRulers();
        m_nDragging = dragged;
    }
}

void CPreviewRuler::EndDrag()
{
    if (m_nDragging < 0)
        return;
    // Cleared before the margins are saved, for the same reason: the rebuild has to sync this
    // ruler too.
    m_nDragging = -1;
    m_pPreview->SetTrackingLine(m_bVertical, -1);
    m_pPreview->UpdateMarginsFromRulers();
}

void CPreviewRuler::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && BeginDrag(along(e->position().toPoint())))
        return;
    QWidget::mousePressEvent(e);
}

void CPreviewRuler::mouseMoveEvent(QMouseEvent* e)
{
    const int at = along(e->position().toPoint());
    if (IsDragging()) {
        DragTo(at);
        return;
    }
    // The same test as in BeginDrag, so the resize cursor appears exactly where a press would grab
    // a marker.
    const bool over = m_pPreview->CurrentPage() == 1 &&
                      std::min(std::abs(at - PixelOf(m_nLow)), std::abs(at - PixelOf(m_nHigh))) <= 4;
    setCursor(over ? (m_bVertical ? Qt::SizeVerCursor : Qt::SizeHorCursor) : Qt::ArrowCursor);
}

void CPreviewRuler::mouseReleaseEvent(QMouseEvent* e)
{
    if (IsDragging()) {
        // The release point counts as a last move, so the margin ends where the button came up
        // even if no move event was sent for it.
        DragTo(along(e->position().toPoint()));
        EndDrag();
        return;
    }
    QWidget::mouseReleaseEvent(e);
}

// Qt sends this in place of the second press, so no new drag begins under the settings dialog.
void CPreviewRuler::mouseDoubleClickEvent(QMouseEvent*) { m_pPreview->Execute(ID_PREVIEW_SETTINGS); }

void CPreviewRuler::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    if (m_pPreview->CurrentPage() != 1 || !m_bUnitsLoaded || m_dScale <= 0)
        return;
    // Work along the x axis; the vertical ruler is the same turned.
    if (m_bVertical) {
        // Turned by 90 degrees about the right edge, a point at (100, 2) lands at (14, 100) on the
        // 16-pixel strip: the x used below runs down the ruler.
        p.translate(width(), 0);
        p.rotate(90);
    }
    const int thick = kRulerThickness;
    const int start = PixelOf(0), end = PixelOf(m_nExtent);
    const QRect strip(start, 2, end - start, thick - 4);
    p.fillRect(strip, palette().color(QPalette::Base));
    const Rect border = m_pPreview->PrintableAreaTwips();
    const int b0 = m_bVertical ? border.top : border.left, b1 = m_bVertical ? border.bottom : border.right;
    // The two bands the printer cannot reach are shaded; a marker cannot be dragged into them.
    p.fillRect(QRect(start, 2, PixelOf(b0) - start, thick - 4), palette().color(QPalette::Mid));
    p.fillRect(QRect(PixelOf(m_nExtent - b1), 2, end - PixelOf(m_nExtent - b1), thick - 4), palette().color(QPalette::Mid));
    p.setPen(palette().color(QPalette::Shadow));
    p.drawRect(strip.adjusted(0, 0, -1, -1));

    const RulerUnit& unit = RulerUnitOf(m_nUnit);
    p.setPen(palette().color(QPalette::WindowText));
    // The width of a two-digit label in twips, to compare with the distance between marks.
    const int textTwips = int(p.fontMetrics().horizontalAdvance(QStringLiteral("99")) / m_dScale);
    int spacing = unit.large;
    bool doubled = false;
    // Doubles the label distance until twice that distance is at least one and a half label
    // widths. With marks 1440 twips apart and a label 3000 wide, 2880 is below 4500, so it becomes
    // 2880, then 5760 is enough: every second number is written.
    while (2 * spacing < textTwips * 3 / 2) {
        spacing *= 2;
        doubled = true;
    }
    for (int t = spacing; t < m_nExtent; t += spacing) {
        const QString label = QString::number(t / unit.twipsPerUnit);
        const int x = PixelOf(t);
        const int w = p.fontMetrics().horizontalAdvance(label);
        p.drawText(QRect(x - w, 2, 2 * w, thick - 4), Qt::AlignCenter, label);
    }
    const int mid = thick / 2;
    // When labels were thinned out, the unlabelled large marks get short lines and the finer ones
    // are left out, as there is no room for them.
    if (doubled) {
        for (int t = unit.large; t < m_nExtent; t += unit.large)
            if (t % spacing != 0)
                p.drawLine(PixelOf(t), mid - 2, PixelOf(t), mid + 2);
    } else {
        for (int step : {unit.small, unit.medium}) {
            // Marks closer than 5 pixels would run together, so that step is left out.
            if (step * m_dScale < 5)
                continue;
            const int len = step == unit.small ? 1 : 2;
            // Places with a label are skipped, and small marks also where a medium one goes. Where
            // medium and large steps are equal, as for points, no medium marks remain.
            for (int t = step; t < m_nExtent; t += step)
                if (t % unit.large != 0 && (step == unit.medium || t % unit.medium != 0))
                    p.drawLine(PixelOf(t), mid - len, PixelOf(t), mid + len);
        }
    }
    // Margin markers: small arrows pointing into the ruler.
    p.setRenderHint(QPainter::Antialiasing);
    // A pair of arrows for each margin, one from each edge of the strip with the tips toward its
    // middle.
    for (int t : {m_nLow, m_nHigh}) {
        const int x = PixelOf(t);
        const QPolygon marker({QPoint(x - 4, thick - 1), QPoint(x + 4, thick - 1), QPoint(x, thick - 6)});
        p.setBrush(palette().color(QPalette::Button));
        p.setPen(palette().color(QPalette::WindowText));
        p.drawPolygon(marker);
        p.drawPolygon(QPolygon({QPoint(x - 4, 0), QPoint(x + 4, 0), QPoint(x, 5)}));
    }
}

// --- Preview settings -------------------------------------------------------------------

CPrintPreviewSheet::CPrintPreviewSheet(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(ResourceText(1107, "Print Preview Setup"));
    auto* tabs = new QTabWidget(this);
    auto* ruler = new QWidget;
    auto* rulerLayout = new QVBoxLayout(ruler);
    auto* group = new QGroupBox(DialogText(201, 52051, "Units"), ruler);
    auto* groupLayout = new QVBoxLayout(group);
    const char* names[4] = {"&Inches", "&Centimeters", "&Points", "Pi&cas"};
    // Kept for accept: the points and picas buttons are hidden, yet a stored unit of that kind is
    // still checked below and so survives an OK.
    m_nStoredUnit = GetRulerUnits();
    for (int i = 0; i < 4; ++i) {
        m_units[size_t(i)] = new QRadioButton(DialogText(201, 1151 + i, names[i]), group);
        groupLayout->addWidget(m_units[size_t(i)]);
        m_units[size_t(i)]->setVisible(i < 2);
    }
    if (m_nStoredUnit >= 0 && m_nStoredUnit < 4)
        m_units[size_t(m_nStoredUnit)]->setChecked(true);
    m_pDynamic = new QCheckBox(DialogText(201, 1155, "Update preview when the ruler is moved"), ruler);
    m_pDynamic->setChecked(ReadSettingInt("Ruler", "Dynamic", 0) != 0);
    rulerLayout->addWidget(group);
    rulerLayout->addWidget(m_pDynamic);
    rulerLayout->addStretch(1);
    auto* margins = new QWidget;
    auto* marginLayout = new QVBoxLayout(margins);
    m_pPerPrinter = new QCheckBox(DialogText(202, 1157, "Margins saved per printer"), margins);
    // Here the default is on, while the dynamic update above is off by default, as in loadUnits;
    // the two reads of that setting must agree.
    m_pPerPrinter->setChecked(ReadSettingInt("View", "Margins", 1) != 0);
    marginLayout->addWidget(m_pPerPrinter);
    marginLayout->addStretch(1);
    tabs->addTab(ruler, DialogText(201, 0, "Ruler Options"));
    tabs->addTab(margins, DialogText(202, 0, "Margin Options"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
}

void CPrintPreviewSheet::accept()
{
    // Starts from the stored unit, so a value outside 0 to 3, for which no button is checked, is
    // written back unchanged.
    int unit = m_nStoredUnit;
    for (int i = 0; i < 4; ++i)
        if (m_units[size_t(i)]->isChecked())
            unit = i;
    WriteSettingInt("Ruler", "Units", unit);
    WriteSettingInt("Ruler", "Dynamic", m_pDynamic->isChecked() ? 1 : 0);
    WriteSettingInt("View", "Margins", m_pPerPrinter->isChecked() ? 1 : 0);
    QDialog::accept();
}

// Returns 1 once accept has stored the settings; showing their effect is left to the caller, as
// Execute does.
int EditPreviewSettings(QWidget* parent)
{
    CPrintPreviewSheet sheet(parent);
    return sheet.exec() == QDialog::Accepted ? 1 : 0;
}

}  // namespace qrv::print
