/*
 * Shows a paint type document as one of two charts, its constraints (chart 0) or its cure curve
 * (chart 1), and lets the user drag their points with the mouse. World coordinates are tenths of a
 * degree in the shown unit and seconds, and a layout per target turns them into device
 * coordinates. Data flows in a fixed order: the unit, then the axis ranges decoded in that unit,
 * then the layouts scaled from the ranges, then the markers placed with the screen layout.
 * Document hints enter that chain where their change begins, while mouse edits are written to the
 * document and the markers are rebuilt from it. Paper and clipboard output goes through the same
 * drawing methods on a layout copy, so the screen layout stays as it was.
 */
#include "library/productcharts.h"

#include "data/productdocument.h"
#include "data/srcdoc.h"
#include "library/probesetup.h"
#include "logger/curespec.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/targets.h"
#include "settings/printsettings.h"
#include "settings/settings.h"
#include "settings/units.h"
#include "ui/common/programtoolbar.h"
#include "ui/controls/colorref.h"
#include "ui/controls/drawfunctions.h"
#include "ui/controls/uitexts.h"
#include "views/print/pagesetup.h"
#include "views/print/printjob.h"
#include "views/print/printpreview.h"
#include "views/print/reportprinter.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QStyle>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>

using qrv::ui::FromColorRef;
using qrv::ui::ResourceText;

namespace {

// Text ids, each handed to ResourceText together with an English text. The text of IDS_PAGE is
// used as a printf format with the page number, so a translation has to keep exactly one %d in it.
enum : int {
    IDS_TEMPERATURE = 1056,
    IDS_MINUTES = 1057,
    IDS_TIME_ABOVE = 1058,
    IDS_MINIMUM = 1063,
    IDS_MAXIMUM = 1064,
    IDS_PAGE = 1036,
    IDS_TITLE_CONSTRAINTS = 50900,
    IDS_TITLE_CURE = 50901,
    IDS_SIDE_CURE = 50902,
    IDS_LOGGER_CURE_POINTS = 50903,
    IDS_NO_VALID_DATA = 50904,
    IDS_TIP_CONSTRAINTS = 50905,
    IDS_TIP_CURE = 50906,
    IDS_PRINT_FAILED = 50907,
};

// Marks a missing readout: ReadoutText gives an empty string when either coordinate of m_readout
// equals it. Assigning {} to m_readout sets both coordinates to it and so clears the readout.
constexpr double kNone = 0;
// The key of the page setup. Loading, margins, preview and setup dialogs have to use the same one,
// or the chart would print with other margins than those the user set.
constexpr const char* kChartsClass = "CViewProductCharts";
// Height of the bar along the lower edge, 35 pixels. The chart gets the rest of the widget, and
// resizing, painting and both clipboard formats subtract the same value so that their chart areas
// agree.
constexpr int kStatusHeight = 24 + 11;

// The colour constants below are written in COLORREF order with red in the low byte: 0x0000FF is
// red, 0xFF0000 is blue and 0x00FFFF is yellow.
QColor colourRef(uint32_t c) { return FromColorRef(c); }

// The chart font: 10 points at the device's resolution.
QFont chartFont(int dpi)
{
    // The size is set in pixels because scaledFont multiplies pixelSize(), which a font set in
    // points would not supply. The division is whole: 96 dpi gives 960 / 72 = 13 pixels, 600 dpi
    // gives 83.
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(std::max(1, dpi * 10 / 72));
    f.setWeight(QFont::Normal);
    return f;
}

// This height, called h further on, is the measure for margins, tick lengths and row distances, so
// the chart keeps its proportions at any resolution. It is at least 1.
int lineHeight(const QFont& f)
{
    QFontMetrics m(f);
    return std::max(1, m.height() + m.leading());
}

// Expects a font with a pixel size. The result is rounded: 13 pixels times 0.8 gives 10. The
// weight is replaced as well, so a bold font comes back normal unless a weight is passed.
QFont scaledFont(const QFont& f, double factor, QFont::Weight weight = QFont::Normal)
{
    QFont g = f;
    g.setPixelSize(std::max(1, int(std::lround(f.pixelSize() * factor))));
    g.setWeight(weight);
    return g;
}

// Text written along a line from `at`, rotated by `degrees` (counter-clockwise).
void drawRotated(QPainter& p, QPointF at, double degrees, const QString& text, const QFont& font, const QColor& colour,
                 double dx = 0, double dy = 0)
{
    // The origin is moved first and turned afterwards, so dx runs along the writing direction and
    // dy across it, positive below the text. QPainter turns clockwise for positive angles, hence
    // the minus sign. At 90 degrees the text runs upwards, and a positive dy shifts it to the
    // right.
    p.save();
    p.translate(at);
    p.rotate(-degrees);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QPointF(dx, dy), text);
    p.restore();
}

// "m:ss", or "h:mm:ss" from one hour on.
QString clockText(long seconds)
{
    // Negative durations are shown as 0:00. Examples: 75 gives "1:15", 3599 gives "59:59" and 3600
    // gives "1:00:00".
    if (seconds < 0)
        seconds = 0;
    if (seconds >= 3600)
        return QString::asprintf("%ld:%2.2ld:%.2d", seconds / 3600, (seconds / 60) % 60, int(seconds % 60));
    return QString::asprintf("%ld:%.2d", seconds / 60, int(seconds % 60));
}

// Compares fractional positions without rounding and counts all four edges as inside. Drags are
// clamped to exactly these edges, so a clamped position still passes the test in TrackCurve.
bool insideRect(const QRect& r, QPointF p)
{
    return p.x() >= r.left() && p.x() <= r.right() && p.y() >= r.top() && p.y() <= r.bottom();
}

}  // namespace

// --- Chart -------------------------------------------------------------------------------------

void CProductChart::AllocateItems(int count, int kind)
{
    // Both lists are emptied whatever the kind, then one is filled with default entries. A
    // negative count acts like zero, so AllocateItems(0, 0) simply drops everything.
    lines.clear();
    segments.clear();
    if (kind == 0)
        lines.assign(size_t(std::max(count, 0)), CConstraintLine());
    else
        segments.assign(size_t(std::max(count, 0)), CCureSegment());
}

// The scales are world units per pixel, and time grows upwards while device y grows downwards.
// With 3600 seconds over 400 pixels vScale is 9, so 900 seconds lie 100 pixels above the bottom
// edge. ComputeLayout keeps both scales above zero, which these divisions rely on.
QPointF CProductChart::WorldToDevice(const CChartLayout& l, double tenths, double seconds) const
{
    return {(tenths - minTemperature) / l.hScale + l.plot.left(), l.plot.bottom() - (seconds - minTime) / l.vScale};
}

// The inverse of WorldToDevice, except that positions below the axis give 0 seconds instead of a
// negative time. The temperature is not limited.
QPointF CProductChart::DeviceToWorld(const CChartLayout& l, QPointF device) const
{
    const double tenths = (device.x() - l.plot.left()) * l.hScale + minTemperature;
    const double seconds = (l.plot.bottom() - device.y()) * l.vScale + minTime;
    return {tenths, std::max(seconds, 0.0)};
}

// A constraint's line in world units (tenths of a degree, seconds): for
// points more than 0.1 degree apart, sloped and extended over the whole
// temperature range with its ends moved along it into the time range;
// otherwise upright over the whole time range, downwards when t1 >= t2.
static CConstraintLine ConstraintLineOf(const CProductChart& c, double T1, double t1, double T2, double t2)
{
    // The input is in degrees and seconds, while the points are stored in tenths. The slope stays
    // in seconds per whole degree, so code that uses it has to divide tenths by 10 first.
    CConstraintLine line;
    line.p1 = QPointF(T1 * 10, t1);
    line.p2 = QPointF(T2 * 10, t2);
    if (std::abs(T1 - T2) > 0.1) {
        line.sloped = true;
        line.slope = (t1 - t2) / (T1 - T2);
        line.intercept = t1 - T1 * line.slope;
        // Example: 600 s at 100 degrees and 300 s at 200 degrees give slope -3 and intercept 900.
        // At a left axis end of 50 degrees the line is at 750 s. At a right end of 350 degrees it
        // would be at -150 s, so the time is clamped to 0 and the end moves back to (0 - 900) / -3
        // = 300 degrees.
        auto endAt = [&](double tenths) {
            double t = tenths / 10 * line.slope + line.intercept;
            if (t < c.minTime || t > c.maxTime) {
                t = std::clamp(t, c.minTime, c.maxTime);
                // A level line has no temperature at which it reaches the limit, and solving for
                // one would divide by zero. Its end keeps the axis temperature and just takes the
                // clamped time.
                if (line.slope != 0)
                    tenths = (t - line.intercept) / line.slope * 10;
            }
            return QPointF(tenths, t);
        };
        line.start = endAt(c.minTemperature);
        line.end = endAt(c.maxTemperature);
    } else if (t1 >= t2) {
        // The direction matters beyond this function: DrawConstraint finds the hatched side from
        // end minus start. Drawn downwards, hatching 1 falls to the right of the line, and drawn
        // upwards to the left.
        line.start = QPointF(T1 * 10, c.maxTime);
        line.end = QPointF(T1 * 10, c.minTime);
    } else {
        line.start = QPointF(T1 * 10, c.minTime);
        line.end = QPointF(T1 * 10, c.maxTime);
    }
    return line;
}

// --- Printing ----------------------------------------------------------------------------------

class CProductChartsPrinter : public qrv::print::IPrintable {
public:
    // Holds a plain reference, so the view has to outlive the printable. The preview checks its
    // guarded pointer before it creates one.
    explicit CProductChartsPrinter(CViewProductCharts& view) : m_view(view) {}
    bool OnPreparePrinting(qrv::print::CPrintInfo& info) override
    {
        // The chart is fitted to the page, so there is exactly one page.
        info.minPage = info.maxPage = 1;
        return true;
    }
    void OnBeginPrinting(qrv::gdi::DC&, qrv::print::CPrintInfo&) override {}
    void OnPrint(qrv::gdi::DC& dc, qrv::print::CPrintInfo& info) override
    {
        // The chart is drawn with a QPainter, which only a PainterTarget can hand out. For any
        // other target the page stays empty.
        auto* target = dynamic_cast<qrv::gdi::PainterTarget*>(&dc.Target());
        if (!target)
            return;
        QPainter& p = target->painter();
        p.save();
        const qrv::gdi::DeviceInfo& d = dc.Device();
        QFont font = chartFont(d.dpiY);
        font.setBold(true);
        const int h = lineHeight(font);
        // The stored print margins less the unprintable border.
        const qrv::Rect m = qrv::GetMarginRectForDC(kChartsClass, d);
        const QRect page(0, 0, d.printable.cx, d.printable.cy);
        const QRect margins(QPoint(m.left, m.top), QPoint(page.width() - m.right, page.height() - m.bottom));
        // Header: the path (or the title when the path is long), a line below it.
        CSrcDoc* doc = m_view.GetDocument();
        QString head = doc ? QString::fromStdString(doc->GetPathName()) : QString();
        if (head.size() > 68 && doc)
            head = QString::fromStdString(doc->GetTitle());
        p.setFont(font);
        p.setPen(Qt::black);
        // The header text takes one line height, its rule lies at 1.5 h, and the chart area begins
        // at 3 h below the top margin.
        p.drawText(QRect(margins.left(), margins.top(), margins.width(), h), Qt::AlignLeft | Qt::AlignTop, head);
        p.drawLine(margins.left(), margins.top() + 3 * h / 2, margins.right(), margins.top() + 3 * h / 2);
        // Footer: the rights notice left, the page number right, a line above.
        const int footer = page.height() - h - m.bottom;
        const auto& shell = qrv::print::Shell();
        const QString copyright = shell.copyrightText ? QString::fromStdString(shell.copyrightText()) : QString();
        p.drawLine(margins.left(), footer - h / 2, margins.right(), footer - h / 2);
        p.drawText(QRect(margins.left(), footer, margins.width(), h), Qt::AlignLeft | Qt::AlignTop, copyright);
        p.drawText(QRect(margins.left(), footer, margins.width(), h), Qt::AlignRight | Qt::AlignTop,
                   QString::asprintf(ResourceText(IDS_PAGE, "Page %d").toLatin1().constData(), info.currentPage));
        // The chart between them.
        QRect outer(margins.left(), margins.top() + 3 * h, margins.width(), footer - h - (margins.top() + 3 * h));
        // The header font is bold, so the chart is given a fresh normal one. Render lays the chart
        // out in this rectangle on its own copy of the print layout.
        m_view.Render(p, ChartTarget::Paper, outer, chartFont(d.dpiY));
        p.restore();
        target->ForgetState();
    }
    void OnEndPrinting(qrv::gdi::DC&, qrv::print::CPrintInfo&) override {}

private:
    CViewProductCharts& m_view;
};

// --- View --------------------------------------------------------------------------------------

CViewProductCharts::CViewProductCharts(const ViewContext& context, QWidget* parent) : CView(context, parent)
{
    // Without tracking, move events would arrive only while a button is held, and the status
    // panes, the hover state and the curve readout would not follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer erases the background for this widget, so paintEvent has to fill the whole
    // rectangle before any of its early returns.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_bar = new QWidget(this);
    auto* row = new QHBoxLayout(m_bar);
    row->setContentsMargins(2, 2, 2, 2);
    // At user level 0 no tool bar is made, and changeEvent therefore tests both actions before
    // using them. The charts can still be switched by the page hints and by OnCommand.
    if (qrv::library::UserLevel() != 0) {
        // Bar 168: the two charts, with their own 24 x 24 pictures.
        m_tools = new CQR_ToolBar(m_bar);
        m_tools->setIconSize(QSize(24, 24));
        m_actCure = m_tools->AddCommand(ID_CHART_CURE);
        m_actConstraints = m_tools->AddCommand(ID_CHART_CONSTRAINTS);
        m_actCure->setText(ResourceText(IDS_TIP_CURE, "Cure Curve"));
        m_actConstraints->setText(ResourceText(IDS_TIP_CONSTRAINTS, "Time Above Constraints"));
        m_tools->LoadImageBitmap(QImage(QStringLiteral(":/IMAGES/168.png")));
        for (QAction* a : {m_actCure, m_actConstraints})
            a->setCheckable(true);
        connect(m_actCure, &QAction::triggered, this, [this] { ShowCureChart(); });
        connect(m_actConstraints, &QAction::triggered, this, [this] { ShowConstraintsChart(); });
        row->addWidget(m_tools);
    }
    row->addStretch(1);
    for (int i = 0; i < 2; ++i) {
        m_panes[i] = new QLabel(m_bar);
        m_panes[i]->setObjectName(i == 0 ? QStringLiteral("temperaturePane") : QStringLiteral("timePane"));
        m_panes[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Wide enough for a long sample text, so the panes do not change their width with every
        // movement of the pointer.
        m_panes[i]->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000:00:00 °F")) + 8);
        m_panes[i]->setAutoFillBackground(true);
        m_panes[i]->setFrameShape(QFrame::Panel);
        m_panes[i]->setFrameShadow(QFrame::Sunken);
        row->addWidget(m_panes[i]);
    }
    const QFont font = chartFont(logicalDpiY());
    // Only the screen layout gets its font here. Render takes the font for paper and copies as an
    // argument, because it depends on the resolution of the target.
    for (CProductChart& c : m_charts) {
        c.screen.font = font;
        c.screen.h = lineHeight(font);
    }
    LoadTexts();
    ResetColours();
}

CViewProductCharts::~CViewProductCharts() = default;

// Draws nothing: it returns the paint type document behind this view, or null without a document
// or before that document has a type. Null means an empty chart, and callers have to test for it
// before they read or write.
CProductDocument* CViewProductCharts::Paint() const
{
    CSrcDoc* doc = GetDocument();
    return doc && doc->HasDocumentType() ? doc->GetProductDocument() : nullptr;
}

// The chart texts are stored copies, so a language change has to fetch them again. The same goes
// for the two tool bar actions, where they exist.
void CViewProductCharts::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        LoadTexts();
        if (m_actCure)
            m_actCure->setText(ResourceText(IDS_TIP_CURE, "Cure Curve"));
        if (m_actConstraints)
            m_actConstraints->setText(ResourceText(IDS_TIP_CONSTRAINTS, "Time Above Constraints"));
        update();
    }
    CView::changeEvent(event);
}

// Chart 0 shows the constraints and chart 1 the cure curve. The unit text is copied from
// m_strUnit, so it is as current as the last TakeUnit call.
void CViewProductCharts::LoadTexts()
{
    for (int n = 0; n < 2; ++n) {
        CProductChart& c = m_charts[n];
        c.title = n == 0 ? ResourceText(IDS_TITLE_CONSTRAINTS, "Time Above Constraints")
                         : ResourceText(IDS_TITLE_CURE, "Rates of Cure");
        c.hLabel = ResourceText(IDS_TEMPERATURE, "Temperature");
        c.vLabel = ResourceText(IDS_MINUTES, "Minutes");
        c.side = n == 0 ? ResourceText(IDS_TIME_ABOVE, "Time Above") : ResourceText(IDS_SIDE_CURE, "Time at Temperature");
        c.unit = m_strUnit;
    }
}

void CViewProductCharts::ResetColours()
{
    // The paint type's colours 2 (fill) and 3 (text), by default colour settings 31 and 32.
    int flag = 0;
    // These two settings serve while there is no paint type document. The mask keeps the 24 colour
    // bits and drops the top byte.
    QColor fill = colourRef(qrv::GetColourSetting(31) & 0xFFFFFF);
    QColor text = colourRef(qrv::GetColourSetting(32) & 0xFFFFFF);
    if (CProductDocument* paint = Paint()) {
        // PreserveModified stands around the reads in this view so that showing a document does
        // not leave it marked as changed. Code that really edits must not hold one around the
        // write.
        CSubDocument::PreserveModified keep(*paint);
        fill = colourRef(paint->GetConstraintColour(2, flag));
        text = colourRef(paint->GetConstraintColour(3, flag));
    }
    for (CProductChart& c : m_charts) {
        // The plot background and the cold and hot zones are painted only where fillFlag is set.
        // Paper goes without them, and a vector copy gets them because Render takes over the
        // screen's fill.
        c.screen.fillFlag = true;
        c.screen.fill = fill;
        c.screen.text = text;
        c.print.fillFlag = false;
        c.print.fill = Qt::white;
        c.print.text = text;
    }
}

// Has to run before ComputeAxisRanges and RebuildMarkers, which decode temperatures with m_nUnit.
// Any stored value is forced to 0 or 1, where 1 is Fahrenheit, as the conversions by 9 / 5 + 32
// show. Without a document the unit is 0.
void CViewProductCharts::TakeUnit()
{
    CProductDocument* paint = Paint();
    m_nUnit = 0;
    if (paint) {
        CSubDocument::PreserveModified keep(*paint);  // reading changes nothing
        m_nUnit = std::clamp(paint->GetValue(CProductDocument::kTemperatureUnit), 0, 1);
    }
    std::string unit;
    qrv::TemperatureUnitText(unit, m_nUnit);
    m_strUnit = QString::fromStdString(unit);
    for (CProductChart& c : m_charts)
        c.unit = m_strUnit;
}

// Sets the world ranges of both charts from the cure limits and the cure point times. The layouts
// hold scales derived from these ranges, so callers have to run resizeEvent afterwards. Without a
// document the former ranges stay.
void CViewProductCharts::ComputeAxisRanges()
{
    CProductDocument* paint = Paint();
    if (!paint)
        return;
    CSubDocument::PreserveModified keep(*paint);
    m_minCure = qrv::DecodeTemperatureInUnit(qrv::ReadingWord(paint->GetValue(CProductDocument::kMinTemperature)), m_nUnit);
    m_maxCure = qrv::DecodeTemperatureInUnit(qrv::ReadingWord(paint->GetValue(CProductDocument::kMaxTemperature)), m_nUnit);
    // Ten degrees of room, cut to whole tens and given in tenths. A minimum of 143 gives 133, then
    // 13, then 1300, which is 130 degrees. The cut goes towards zero, so a minimum of 5 gives 0.
    const double low = double(int64_t(m_minCure - 10) / 10 * 100);
    // A maximum of 187 gives 197, then 19, then 1900, which is 190 degrees.
    const double high = double(int64_t(m_maxCure + 10) / 10 * 100);
    double minutes = 60;
    const int n = paint->GetValue(CProductDocument::kCurePointCount);
    for (int i = 0; i < n; ++i) {
        int32_t time = 0;
        paint->GetCurePoint(i, &time, nullptr);
        // Times are stored in hundredths of a second and cut to whole minutes here. A point at
        // 540000 is 90 minutes, and with ten per cent of room the axis reaches 99 minutes, or 5940
        // seconds. The axis covers at least 60 minutes.
        const double m = double(time / 100 / 60) * 1.1;
        minutes = std::max(minutes, m);
    }
    for (CProductChart& c : m_charts) {
        c.minTemperature = low;
        // Equal or crossed limits still leave a range of one degree, so the horizontal scale does
        // not become zero or negative.
        c.maxTemperature = std::max(high, low + 10);
        c.minTime = 0;
        c.maxTime = 60 * minutes;
        c.unit = m_strUnit;
    }
}

void CViewProductCharts::ComputeLayout(CChartLayout& l, ChartTarget target, const QRect& outer, int chart) const
{
    const CProductChart& c = m_charts[chart];
    // The caller has to set the font first: the line height from it determines every margin below.
    // Ranges have to be current too, since the scales are computed from them.
    l.h = lineHeight(l.font);
    const int h = l.h;
    l.outer = outer;
    const int m = target == ChartTarget::Paper ? h * 5 / 2 : h * 5 / 3;
    const QFontMetrics fm(l.font);
    const int top = outer.top() + (c.title.isEmpty() ? m : 3 * h);
    const int left = outer.left() + h / 2 + m + fm.horizontalAdvance(QStringLiteral("60"));
    const int bottom = outer.bottom() - h / 2 - 2 * h;
    int right = outer.right() - m;
    // Room at the right for the panel of logger cure points, which DrawLoggerCurePanel places
    // between the plot and the outer edge.
    if (chart == 1)
        right -= 8 * h;
    // When the outer rectangle is too small, the right and bottom edges are held at left and top,
    // so the plot does not turn inside out. Painting skips a plot no larger than one line of text.
    l.plot = QRect(QPoint(left, top), QPoint(std::max(left, right), std::max(top, bottom)));
    l.vScale = (c.maxTime - c.minTime) / std::max(1, l.plot.height());
    l.hScale = (c.maxTemperature - c.minTemperature) / std::max(1, l.plot.width());
    // A scale of zero would make WorldToDevice divide by zero, so an empty range is shown at one
    // unit per pixel.
    if (l.vScale <= 0)
        l.vScale = 1;
    if (l.hScale <= 0)
        l.hScale = 1;
}

// Works with the screen layout of the chart now shown. Drawing for paper or a copy has to call the
// chart's own method with the layout of that target.
QPointF CViewProductCharts::WorldToDevice(double tenths, double seconds) const
{
    const CProductChart& c = m_charts[m_nChart];
    return c.WorldToDevice(c.screen, tenths, seconds);
}

QPointF CViewProductCharts::DeviceToWorld(QPointF device) const
{
    const CProductChart& c = m_charts[m_nChart];
    return c.DeviceToWorld(c.screen, device);
}

void CViewProductCharts::OnInitialUpdate()
{
    SetPaneText(0, {});
    SetPaneText(1, {});
    // Unit, ranges and layouts build on one another in this order. resizeEvent does not use its
    // argument, so it is called with null here and elsewhere just to renew the layouts.
    TakeUnit();
    ComputeAxisRanges();
    ResetColours();
    resizeEvent(nullptr);
    RebuildMarkers();
}

HintEffect CViewProductCharts::OnUpdate(ISrcDocView*, const UpdateHint& hint)
{
    const bool paint = Paint() != nullptr;
    // Hints 1 to 3 also have to work without a paint type document, because they can report that
    // it has gone and the old chart must then be cleared. The other hints have nothing to act on
    // in that case.
    if (!paint && hint.id != 1 && hint.id != 2 && hint.id != 3)
        return HintEffect::ReadOnly;
    switch (hint.id) {
    case 1:
    case 2:
        TakeUnit();
        ComputeAxisRanges();
        ResetColours();
        for (CProductChart& c : m_charts)
            c.AllocateItems(0, 0);
        // These indices point into the lists of the former content and would pick wrong items, or
        // none, in the new one. A running drag is given up for the same reason.
        m_nSelected = m_nHover = m_nMarker = m_nSelectedPoint = -1;
        m_bDragging = false;
        m_readout = {};
        SetPaneText(0, {});
        SetPaneText(1, {});
        resizeEvent(nullptr);
        RebuildMarkers();
        update();
        break;
    case 3: update(); break;
    case HINT_CONSTRAINT_COLOUR:
    case HINT_CONSTRAINT_STORED:
        // Constraints appear on chart 0 alone, so the cure chart needs no repaint. Switching
        // charts rebuilds the markers anyway.
        if (m_nChart == 0) {
            RebuildMarkers();
            update();
        }
        break;
    case HINT_PAINT_UNIT:
        // A new unit changes the decoded limits and therefore the axes, so the whole chain of
        // unit, ranges, layouts and markers is run again.
        TakeUnit();
        ComputeAxisRanges();
        resizeEvent(nullptr);
        RebuildMarkers();
        update();
        break;
    case HINT_CURE_POINT_COUNT:
        RebuildMarkers();
        update();
        break;
    case HINT_MAX_CURE_TEMPERATURE:
    case HINT_MIN_CURE_TEMPERATURE:
        ComputeAxisRanges();
        resizeEvent(nullptr);
        RebuildMarkers();
        update();
        break;
    case HINT_CURE_POINT_STORED:
        RebuildMarkers();
        update();
        break;
    case HINT_CURE_PAGE_SHOWN: ShowCureChart(); break;
    case HINT_CONSTRAINTS_PAGE_SHOWN: ShowConstraintsChart(); break;
    case HINT_CURE_STYLE:
        if (m_nChart == 1)
            update();
        break;
    case HINT_CURE_POINT_SHOWN:
        // The hint carries the number of the cure point in the document, and without one nothing
        // is selected.
        m_nSelectedPoint = int(hint.Number(-1));
        // A marker's item is an index into the fitted segments, while m_Index is the point's
        // number in the document, so the two are matched through the segment. The markers are only
        // recoloured, not moved.
        for (CChartMarker& mk : m_markers)
            if (m_nChart == 1 && mk.item >= 0 && size_t(mk.item) < m_charts[1].segments.size())
                mk.selected = m_charts[1].segments[size_t(mk.item)].m_Index == m_nSelectedPoint;
        update();
        break;
    default: break;
    }
    return HintEffect::ReadOnly;
}

void CViewProductCharts::ShowConstraintsChart()
{
    if (m_nChart == 0)
        return;
    // The readout belongs to the cure curve and is dropped here. The early return above keeps a
    // selected constraint when the chart is already shown.
    m_nChart = 0;
    m_readout = {};
    resizeEvent(nullptr);
    RebuildMarkers();
    update();
}

void CViewProductCharts::ShowCureChart()
{
    if (m_nChart == 1)
        return;
    m_nChart = 1;
    // A constraint selected on the other chart is let go, so returning to that chart starts
    // without point markers.
    m_nSelected = -1;
    resizeEvent(nullptr);
    RebuildMarkers();
    update();
}

// Lays out both charts, including the hidden one, and then places the markers, whose rectangles
// are in device units. It therefore also serves as the general way to renew the layouts after a
// change of ranges.
void CViewProductCharts::resizeEvent(QResizeEvent*)
{
    const int barHeight = kStatusHeight;
    m_bar->setGeometry(0, std::max(0, height() - barHeight), width(), barHeight);
    const QRect outer(0, 0, width(), std::max(0, height() - barHeight));
    for (int n = 0; n < 2; ++n)
        ComputeLayout(m_charts[n].screen, ChartTarget::Screen, outer, n);
    RebuildMarkers();
}

// --- Markers -----------------------------------------------------------------------------------

void CViewProductCharts::RebuildMarkers()
{
    m_markers.clear();
    // An index into the old list means nothing once the list is cleared. MoveCurePoint looks its
    // marker up again by the cure point.
    m_nMarker = -1;
    CProductDocument* paint = Paint();
    if (!paint)
        return;
    CSubDocument::PreserveModified keep(*paint);
    const CProductChart& c = m_charts[m_nChart];
    // Half the side of a marker in pixels: each is a 10 by 10 box around its point, and this box
    // is also what HitMarker tests.
    const double half = 5;
    auto at = [&](QPointF p, int kind, int item, bool selected) {
        CChartMarker mk;
        mk.kind = kind;
        mk.item = item;
        mk.selected = selected;
        mk.rect = QRectF(p.x() - half, p.y() - half, 2 * half, 2 * half);
        m_markers.push_back(mk);
    };
    if (m_nChart == 0) {
        // The constraints chart has markers for the selected constraint alone.
        if (m_nSelected < 0)
            return;
        CConstraintRecord r;
        std::string name;
        paint->GetConstraint(m_nSelected, r, name);
        const double T1 = qrv::DecodeTemperatureInUnit(r.GetTemperature(1), m_nUnit) * 10;
        const double T2 = qrv::DecodeTemperatureInUnit(r.GetTemperature(2), m_nUnit) * 10;
        // Stored times are hundredths of a second and become seconds here. Temperatures are
        // decoded into the shown unit, the one the axis ranges are in.
        const CConstraintLine line = ConstraintLineOf(c, T1 / 10, r.GetTime(1) / 100.0, T2 / 10, r.GetTime(2) / 100.0);
        const QPointF a = c.WorldToDevice(c.screen, line.p1.x(), line.p1.y());
        const QPointF b = c.WorldToDevice(c.screen, line.p2.x(), line.p2.y());
        // The move marker in the middle of the clipped line.
        const QPointF mid = (c.WorldToDevice(c.screen, line.start.x(), line.start.y()) +
                             c.WorldToDevice(c.screen, line.end.x(), line.end.y())) / 2;
        // The move marker is added first because HitMarker searches from the end: where markers
        // overlap, an end point wins over the middle. For the two points the item is 1 or 2, the
        // point number that DragConstraint passes on to the record.
        at(mid, 0, 0, false);
        at(a, 1, 1, false);
        at(b, 1, 2, false);
        return;
    }
    std::vector<CCureSegment> segments;
    FitCureSegments(*paint, segments);
    // Kept with the chart so that marker k and segment k belong together. The mouse code goes from
    // a marker to its cure point through this list.
    m_charts[1].segments = segments;
    for (size_t k = 0; k < segments.size(); ++k) {
        const double T = segments[k].m_Temperature;
        // Segment temperatures are in Celsius and times in minutes, while the axes use tenths of
        // the shown unit and seconds. With Fahrenheit shown, 100 becomes 212 and then 2120.
        const double shown = m_nUnit == 1 ? T * 9 / 5 + 32 : T;
        const QPointF p = c.WorldToDevice(c.screen, std::round(shown * 10), std::round(segments[k].m_Time * 60));
        at(p, 1, int(k), segments[k].m_Index == m_nSelectedPoint);
    }
}

// Searches backwards, so of overlapping markers the one drawn last, and therefore lying on top, is
// found. Returns -1 for none.
int CViewProductCharts::HitMarker(QPointF device) const
{
    for (int i = int(m_markers.size()) - 1; i >= 0; --i)
        if (m_markers[size_t(i)].rect.contains(device))
            return i;
    return -1;
}

// Takes a world position and returns the first constraint whose line passes near it, so with
// crossing lines the lower index wins. Returns -1 when there is none or no document.
int CViewProductCharts::ConstraintAt(QPointF world) const
{
    CProductDocument* paint = Paint();
    if (!paint)
        return -1;
    CSubDocument::PreserveModified keep(*paint);
    const int n = paint->GetValue(CProductDocument::kConstraintCount);
    for (int i = 0; i < n; ++i) {
        CConstraintRecord r;
        std::string name;
        paint->GetConstraint(i, r, name);
        const double T1 = qrv::DecodeTemperatureInUnit(r.GetTemperature(1), m_nUnit);
        const double T2 = qrv::DecodeTemperatureInUnit(r.GetTemperature(2), m_nUnit);
        if (std::abs(T1 - T2) <= 0.1)
            continue;  // upright lines are not hovered
        const double t1 = r.GetTime(1) / 100.0, t2 = r.GetTime(2) / 100.0;
        const double slope = (t1 - t2) / (T1 - T2);
        const double intercept = t1 - T1 * slope;
        // The distance is measured in time at the pointer's temperature. For 600 s at 100 degrees
        // and 300 s at 200 degrees, the line is at 450 s at 150 degrees, so times between 330 s
        // and 570 s hit it. The reach in pixels varies with the length of the time axis.
        if (std::abs(slope * world.x() / 10 + intercept - world.y()) < 120)
            return i;
    }
    return -1;
}

// --- Drawing -----------------------------------------------------------------------------------

void CViewProductCharts::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect area(0, 0, width(), std::max(0, height() - kStatusHeight));
    p.fillRect(rect(), palette().color(QPalette::Button));
    CProductDocument* paint = Paint();
    if (!paint)
        return;
    CSubDocument::PreserveModified keep(*paint);  // drawing changes nothing
    CProductChart& c = m_charts[m_nChart];
    // With no more room than one line of text the chart is left out, and the background is all
    // that shows.
    if (c.screen.plot.width() <= c.screen.h || c.screen.plot.height() <= c.screen.h)
        return;
    p.setRenderHint(QPainter::Antialiasing, false);
    CChartLayout& l = c.screen;
    l.outer = area;
    DrawFrame(p, c, l, ChartTarget::Screen);
    if (m_nChart == 0)
        DrawConstraintsChart(p, c, l, ChartTarget::Screen);
    else
        DrawCureChart(p, c, l, ChartTarget::Screen);
    DrawMarkers(p, ChartTarget::Screen, l);
    if (m_nChart == 1)
        DrawReadout(p, l);
}

void CViewProductCharts::Render(QPainter& p, ChartTarget target, const QRect& outer, const QFont& font)
{
    CProductDocument* paint = Paint();
    if (!paint)
        return;
    CSubDocument::PreserveModified keep(*paint);
    CProductChart& c = m_charts[m_nChart];
    // A copy, so paper or clipboard sizes do not disturb the layout that the mouse code uses. The
    // chart's item lists are shared, however: drawing refills them for the target at hand, and the
    // next paint fills them again for the screen.
    CChartLayout l = target == ChartTarget::Screen ? c.screen : c.print;
    l.font = font;
    if (target == ChartTarget::Vector) {
        l.fillFlag = c.screen.fillFlag;
        l.fill = c.screen.fill;
    }
    ComputeLayout(l, target, outer, m_nChart);
    if (l.plot.width() <= l.h || l.plot.height() <= l.h)
        return;
    // Nothing counts as selected on paper.
    const int selected = m_nSelected;
    // Hidden for the time of drawing and put back at the end. A return added between the two would
    // lose the user's selection.
    if (target != ChartTarget::Screen)
        m_nSelected = -1;
    DrawFrame(p, c, l, target);
    if (m_nChart == 0)
        DrawConstraintsChart(p, c, l, target);
    else
        DrawCureChart(p, c, l, target);
    DrawMarkers(p, target, l);
    m_nSelected = selected;
}

void CViewProductCharts::DrawFrame(QPainter& p, const CProductChart& c, const CChartLayout& l, ChartTarget target)
{
    const QRect& plot = l.plot;
    const int h = l.h;
    if (l.fillFlag) {
        p.fillRect(plot, l.fill);
        // The limits can lie outside the axis, so the edges of the cold and hot zones are held
        // within the plot. The time passed along does not matter, as only x is used.
        const double xMin = std::clamp(c.WorldToDevice(l, m_minCure * 10, 0).x(), double(plot.left()), double(plot.right()));
        const double xMax = std::clamp(c.WorldToDevice(l, m_maxCure * 10, 0).x(), double(plot.left()), double(plot.right()));
        p.fillRect(QRectF(QPointF(plot.left(), plot.top()), QPointF(xMin, plot.bottom())), colourRef(0xFFC0C0));
        p.fillRect(QRectF(QPointF(xMax, plot.top()), QPointF(plot.right(), plot.bottom())), colourRef(0xC0C0FF));
    }
    p.setPen(QPen(l.text, 1));
    p.drawLine(plot.topLeft(), plot.bottomLeft());
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    // The two arrow heads, built from short lines that widen by one pixel to each side with every
    // second step. With h = 16 they are seven lines long.
    for (int i = 1; i < h / 2; ++i) {
        p.drawLine(plot.left() - i / 2, plot.top() + i, plot.left() + i / 2, plot.top() + i);
        p.drawLine(plot.right() - i, plot.bottom() - i / 2, plot.right() - i, plot.bottom() + i / 2);
    }
    p.setFont(l.font);
    // "Temperature" under the plot, with the unit at the axis' end (a vector
    // copy carries the unit in the label itself).
    QString hLabel = c.hLabel;
    if (target == ChartTarget::Vector)
        hLabel += QLatin1Char('(') + c.unit + QLatin1Char(')');
    p.drawText(QRect(plot.left(), l.outer.bottom() - h, plot.width(), h), Qt::AlignHCenter | Qt::AlignTop, hLabel);
    if (target != ChartTarget::Vector)
        p.drawText(QPointF(plot.right() + h / 2, plot.bottom() - h / 2), c.unit);
    p.drawText(QRect(plot.left() - 2 * h, plot.top() - 3 * h / 2 - h / 2, 4 * h, h), Qt::AlignCenter, c.vLabel);
    // The side title upwards at the outer left edge.
    {
        // The text is turned upwards, so it begins half its width below the middle of the plot.
        // Its baseline lies one ascent in from the outer edge, which keeps the letters inside.
        const QFontMetrics fm(l.font);
        const int w = fm.horizontalAdvance(c.side);
        drawRotated(p, QPointF(l.outer.left() + fm.ascent(), plot.center().y() + w / 2.0), 90, c.side, l.font, l.text);
    }
    if (!c.title.isEmpty()) {
        const QFont big = scaledFont(l.font, 2.0);
        p.setFont(big);
        p.drawText(QRect(l.outer.left(), l.outer.top(), l.outer.width(), 2 * h + h / 2), Qt::AlignHCenter | Qt::AlignVCenter,
                   c.title);
        p.setFont(l.font);
    }
    DrawTimeTicks(p, c, l);
    DrawTemperatureTicks(p, c, l);
}

void CViewProductCharts::DrawTimeTicks(QPainter& p, const CProductChart& c, const CChartLayout& l)
{
    const double range = (c.maxTime - c.minTime) / 60;
    // As many labels as fit at a distance of 1.5 line heights. A plot 360 pixels high with h = 16
    // has room for 15.
    const int count = l.plot.height() / std::max(1, l.h * 3 / 2);
    if (count < 1)
        return;
    long step = long(range / count);
    auto fits = [](long s) { return s == 1 || s == 5 || s == 10 || s == 30 || s == 60 || s == 120 || s == 1440; };
    // Raised minute by minute to the next permitted step. For 60 minutes and 15 labels, 60 / 15 =
    // 4 becomes 5, and for 99 minutes the 6 becomes 10. A step that passes the whole range would
    // give no useful scale, so no ticks are drawn.
    while (!fits(step)) {
        ++step;
        if (step > range)
            return;
    }
    p.setPen(QPen(l.text, 1));
    p.setFont(l.font);
    for (long minute = long(c.minTime / 60); minute * 60 < c.maxTime; minute += step) {
        const QPointF at = c.WorldToDevice(l, c.minTemperature, double(minute) * 60);
        p.drawLine(QPointF(l.plot.left() - l.h / 2.0, at.y()), QPointF(l.plot.left(), at.y()));
        // With one tick per minute, only every fifth one is labelled.
        if (step > 1 || minute % 5 == 0)
            p.drawText(QRectF(l.outer.left(), at.y() - l.h / 2.0, l.plot.left() - l.h / 2.0 - 2 - l.outer.left(), l.h),
                       Qt::AlignRight | Qt::AlignVCenter, QString::number(minute));
    }
}

// The step of the temperature ticks: raised until it is 1, 5, 10, 20, 50 or
// 100 degrees, or above 100 a multiple of 100; 0 (no ticks) once it passes
// the range.
long TemperatureTickStep(double rangeDegrees, long count)
{
    // Examples: 60 degrees and 8 labels give 7, raised to 10. 700 degrees and 5 labels give 140,
    // rounded up to 200.
    if (count <= 0)
        return 0;
    long step = long(rangeDegrees / double(count));
    auto fits = [](long s) { return s == 1 || s == 5 || s == 10 || s == 20 || s == 50 || s == 100 || (s > 100 && s % 100 == 0); };
    if (step > 100)
        step = (step + 99) / 100 * 100;
    while (!fits(step)) {
        ++step;
        if (double(step) > rangeDegrees)
            return 0;
    }
    // Rounding up to a hundred skips the loop and its range test, so the test is made again here.
    // 150 degrees with one label give 150, then 200, which is past the range, and the result is 0.
    return double(step) > rangeDegrees && step > 1 ? 0 : step;
}

void CViewProductCharts::DrawTemperatureTicks(QPainter& p, const CProductChart& c, const CChartLayout& l)
{
    const double range = (c.maxTemperature - c.minTemperature) / 10;
    const QFontMetrics fm(l.font);
    // Measured on the value in tenths, which has one digit more than the label in degrees, so
    // neighbouring labels keep some distance.
    const int labelWidth = fm.horizontalAdvance(QString::number(long(c.maxTemperature)));
    const long count = l.plot.width() / std::max(1, 2 * labelWidth);
    const long step = TemperatureTickStep(range, count);
    if (step <= 0)
        return;
    p.setPen(QPen(l.text, 1));
    p.setFont(l.font);
    // floor also rounds down below zero: -150 tenths start at -20 degrees. The first tick can
    // therefore lie left of the plot, and the test in the loop skips it while its minor ticks are
    // still considered.
    const long first = long(std::floor(c.minTemperature / 100)) * 10;  // whole degrees, a multiple of 10
    for (long deg = first; deg * 10 < c.maxTemperature; deg += step) {
        const QPointF at = c.WorldToDevice(l, double(deg) * 10, c.minTime);
        if (at.x() >= l.plot.left()) {
            p.drawLine(QPointF(at.x(), l.plot.bottom()), QPointF(at.x(), l.plot.bottom() + l.h / 2.0));
            if (step > 1 || deg % 5 == 0)
                p.drawText(QRectF(at.x() - 2 * labelWidth, l.plot.bottom() + l.h / 2.0, 4 * labelWidth, l.h),
                           Qt::AlignHCenter | Qt::AlignTop, QString::number(deg));
        }
        // A short tick for every degree between two labelled steps. Those on or beyond the side
        // edges of the plot are left out.
        for (long minor = deg + 1; minor < deg + step; ++minor) {
            const QPointF m = c.WorldToDevice(l, double(minor) * 10, c.minTime);
            if (m.x() > l.plot.left() && m.x() < l.plot.right())
                p.drawLine(QPointF(m.x(), l.plot.bottom()), QPointF(m.x(), l.plot.bottom() + l.h / 4.0));
        }
    }
}

// Draws a cure limit over the whole time range with its name written upwards beside it. A limit
// outside the temperature axis is skipped along with its label.
void CViewProductCharts::DrawLabelledLine(QPainter& p, const CProductChart& c, const CChartLayout& l, double tenths,
                                          bool maximum)
{
    const QPointF low = c.WorldToDevice(l, tenths, c.minTime);
    const QPointF high = c.WorldToDevice(l, tenths, c.maxTime);
    if (low.x() < l.plot.left() || low.x() > l.plot.right())
        return;
    const QColor colour = maximum ? colourRef(0x0000FF) : colourRef(0xFF0000);
    p.setPen(QPen(colour, 1));
    p.drawLine(low, high);
    const QFont font = scaledFont(l.font, 0.8);
    const QString text = QLatin1Char(' ') + (maximum ? ResourceText(IDS_MAXIMUM, "Maximum") : ResourceText(IDS_MINIMUM, "Minimum"));
    const double fh = font.pixelSize();
    // The minimum's label starts at the bottom and stands left of its line, the maximum's ends
    // just below the top and stands right of its line. Both therefore lie outside the span between
    // the limits, where the curve is read.
    if (!maximum) {
        drawRotated(p, low, 90, text, font, colour, 0, -fh / 4);
    } else {
        const double w = QFontMetricsF(font).horizontalAdvance(text);
        const double length = low.y() - high.y();
        drawRotated(p, low, 90, text, font, colour, length - fh / 2 - w, fh * 5 / 4);
    }
}

void CViewProductCharts::DrawConstraintsChart(QPainter& p, CProductChart& c, const CChartLayout& l, ChartTarget target)
{
    CProductDocument* paint = Paint();
    const int n = paint->GetValue(CProductDocument::kConstraintCount);
    // Has to come before the loops, since DrawConstraint writes its line to the entry of the same
    // index and DrawConstraintLabel reads it from there.
    c.AllocateItems(n, 0);
    const int selected = target == ChartTarget::Screen ? m_nSelected : -1;
    p.save();
    // The hatching is clipped to the plot, with one pixel more so that the right and bottom edges
    // are covered. All areas are filled before any line or name is drawn, otherwise a later
    // constraint's background would cover an earlier one's line.
    p.setClipRect(l.plot.adjusted(0, 0, 1, 1));
    for (int i = 0; i < n; ++i)
        DrawConstraint(p, c, l, i, i == selected);
    p.restore();
    DrawLabelledLine(p, c, l, m_minCure * 10, false);
    DrawLabelledLine(p, c, l, m_maxCure * 10, true);
    for (int i = 0; i < n; ++i)
        if (i != selected)
            DrawConstraintLabel(p, c, l, i);
    if (selected >= 0 && size_t(selected) < c.lines.size()) {
        // The selected constraint as a dotted line with its markers.
        const CConstraintLine& line = c.lines[size_t(selected)];
        // DrawConstraint has already turned these ends into device units. The selected constraint
        // gets neither hatching nor name, so its line and markers stay clear to see while it is
        // moved.
        p.setPen(QPen(Qt::black, 0, Qt::DotLine));
        p.drawLine(line.start, line.end);
    }
}

void CViewProductCharts::DrawConstraint(QPainter& p, CProductChart& c, const CChartLayout& l, int i, bool selected)
{
    CProductDocument* paint = Paint();
    CConstraintRecord r;
    std::string name;
    {
        CSubDocument::PreserveModified keep(*paint);
        paint->GetConstraint(i, r, name);
    }
    CConstraintLine& line = c.lines[size_t(i)];
    line = ConstraintLineOf(c, qrv::DecodeTemperatureInUnit(r.GetTemperature(1), m_nUnit), r.GetTime(1) / 100.0,
                            qrv::DecodeTemperatureInUnit(r.GetTemperature(2), m_nUnit), r.GetTime(2) / 100.0);
    // Kept in device units once drawn.
    line.start = c.WorldToDevice(l, line.start.x(), line.start.y());
    line.end = c.WorldToDevice(l, line.end.x(), line.end.y());
    line.p1 = c.WorldToDevice(l, line.p1.x(), line.p1.y());
    line.p2 = c.WorldToDevice(l, line.p2.x(), line.p2.y());
    const int hatching = r.GetHatching();
    // Values of hatching other than 1 and 2 mean a bare line. The line has been stored by now, as
    // it is needed for drawing in these cases too.
    if (selected || (hatching != 1 && hatching != 2))
        return;
    // The half plane on the hatched side, within the plot: "greater than"
    // lies on the side of longer times.
    QPointF d = line.end - line.start;
    const double length = std::hypot(d.x(), d.y());
    // A line that misses the time range altogether has both ends clamped to the same point. It has
    // no direction, and dividing by its length would fail.
    if (length <= 0)
        return;
    d /= length;
    // A sloped line runs from low to high temperature, so this normal points up the screen,
    // towards longer times, because device y grows downwards. Hatching 2 takes the opposite side.
    QPointF normal(d.y(), -d.x());
    if (hatching == 2)
        normal = -normal;
    // Far larger than a plot, so the outer edges of the half plane lie well outside it and the
    // intersection leaves just the part on the wanted side of the line.
    const double far = 1e5;
    QPainterPath half;
    half.addPolygon(QPolygonF({line.start - d * far, line.end + d * far, line.end + d * far + normal * far,
                               line.start - d * far + normal * far}));
    QPainterPath plot;
    plot.addRect(QRectF(l.plot).adjusted(0, 0, 1, 1));
    const QPainterPath region = plot.intersected(half);
    int flag = 0;
    const qrv::Colour hatch = CSubDocument::SplitColourWord(r.GetColourWord(1), flag, 27);
    const qrv::Colour back = CSubDocument::SplitColourWord(r.GetColourWord(2), flag, 28);
    // Plain white without a flag counts as no background: the plot's own colour then shows through
    // the hatching.
    if (flag != 0 || (back & 0xFFFFFF) != 0xFFFFFF)
        p.fillPath(region, colourRef(back & 0xFFFFFF));
    static const Qt::BrushStyle styles[6] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                             Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    // Pattern numbers above 5 use the last pattern, so the index stays below the end of the table.
    p.fillPath(region, QBrush(colourRef(hatch & 0xFFFFFF), styles[std::min<int>(r.GetHatchPattern(), 5)]));
}

void CViewProductCharts::DrawConstraintLabel(QPainter& p, const CProductChart& c, const CChartLayout& l, int i)
{
    if (size_t(i) >= c.lines.size())
        return;
    CProductDocument* paint = Paint();
    CConstraintRecord r;
    std::string name;
    {
        CSubDocument::PreserveModified keep(*paint);
        paint->GetConstraint(i, r, name);
    }
    const CConstraintLine& line = c.lines[size_t(i)];
    int flag = 0;
    const QColor colour = colourRef(CSubDocument::SplitColourWord(r.GetColourWord(0), flag, 26) & 0xFFFFFF);
    static const Qt::PenStyle styles[5] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};
    // Draws the line as well as the name. Line styles outside 0 to 4 are moved to the nearest end
    // of the table.
    p.setPen(QPen(colour, 1, styles[std::clamp(r.GetLineStyle(), 0, 4)]));
    p.drawLine(line.start, line.end);
    const QPointF d = line.end - line.start;
    // Device y grows downwards, so the sign is turned to get the counter-clockwise angle that
    // drawRotated expects. A line rising by 100 pixels over 100 has d = (100, -100) and gives 45
    // degrees.
    const double angle = -std::atan2(d.y(), d.x()) * 180 / M_PI;
    drawRotated(p, line.start, angle, QStringLiteral("  ") + QString::fromStdString(name), scaledFont(l.font, 0.8), colour,
                0, -2);
}

void CViewProductCharts::DrawCureChart(QPainter& p, CProductChart& c, const CChartLayout& l, ChartTarget target)
{
    CProductDocument* paint = Paint();
    {
        CSubDocument::PreserveModified keep(*paint);
        // Fitted anew at every drawing, so a change of the curve's style needs no more than a
        // repaint. DrawMarkers takes the points for paper and copies from the same list, so it has
        // to run after this.
        FitCureSegments(*paint, c.segments);
    }
    DrawLabelledLine(p, c, l, m_minCure * 10, false);
    DrawLabelledLine(p, c, l, m_maxCure * 10, true);
    DrawCureCurves(p, c, l, target);
    if (target != ChartTarget::Vector)
        DrawLoggerCurePanel(p, c, l, target);
}

void CViewProductCharts::DrawCureCurves(QPainter& p, CProductChart& c, const CChartLayout& l, ChartTarget target)
{
    CProductDocument* paint = Paint();
    CSubDocument::PreserveModified keep(*paint);
    // The fitted formulas work in Celsius, so the limits are decoded without the unit here, and
    // the shown unit comes in when a point is placed on the chart.
    const double tMin = qrv::DecodeTemperature(qrv::ReadingWord(paint->GetValue(CProductDocument::kMinTemperature)));
    const double tMax = qrv::DecodeTemperature(qrv::ReadingWord(paint->GetValue(CProductDocument::kMaxTemperature)));
    auto shown = [this](double celsius) { return m_nUnit == 1 ? celsius * 9 / 5 + 32 : celsius; };
    const QRectF plot = QRectF(l.plot).adjusted(0, 0, 1, 1);
    // A polyline broken wherever a point leaves the plot.
    auto polyline = [&](const std::vector<QPointF>& points) {
        for (size_t i = 1; i < points.size(); ++i)
            if (plot.contains(points[i - 1]) && plot.contains(points[i]))
                p.drawLine(points[i - 1], points[i]);
    };
    // The logger's cure window.
    qrv::logger::CureFit fit;
    const CCureSpecification window = qrv::logger::CreateCureFromProduct(*paint, &fit);
    const int n = window.m_PointCount;
    if (n >= 2) {
        std::vector<QPointF> points;
        int k = 0;
        // The small allowance keeps rounding errors in T from dropping the last step at the upper
        // limit. Half degrees make the bent curve look smooth.
        for (double T = tMin; T <= tMax + 1e-9; T += 0.5) {
            // The fit's pieces are counted from the cold end while the window's temperatures are
            // read from the last entry backwards, that is, falling with the index. With 3 points,
            // piece 0 holds up to m_Temperatures[1] and piece 1 beyond it. The last piece is
            // number n - 2.
            while (k + 1 < n - 1 && T > qrv::DecodeTemperature(window.m_Temperatures[n - 2 - k]))
                ++k;
            const double minutes = fit.a[k] * std::exp(fit.b[k] * T);
            points.push_back(c.WorldToDevice(l, std::round(shown(T) * 10), std::round(minutes * 60)));
        }
        p.setPen(QPen(colourRef(0x00FFFF), 2));
        polyline(points);
    }
    for (int i = 0; i < n; ++i) {
        const QPointF at = c.WorldToDevice(l, shown(qrv::DecodeTemperature(window.m_Temperatures[i])) * 10,
                                           window.m_Times[i] / 100.0);
        const double r = l.h / 3.0;
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(colourRef(0x00FFFF));
        p.drawEllipse(at, r, r);
        p.setBrush(Qt::NoBrush);
        const QString number = QString::number(i + 1);
        // The number's box is one line height wide and sits to the upper left of the circle, clear
        // of it by one radius.
        const QRectF label(at.x() - 2 * r - l.h, at.y() - 2 * r - l.h, l.h, l.h);
        if (target == ChartTarget::Screen) {
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(Qt::white);
            p.drawEllipse(label);
            p.setBrush(Qt::NoBrush);
        }
        p.setFont(scaledFont(l.font, 0.8));
        p.drawText(label, Qt::AlignCenter, number);
    }
    // The paint type's own curve, dotted.
    const auto& seg = c.segments;
    const int style = paint->GetValue(CProductDocument::kCureModel);
    if (seg.size() >= 2) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        for (size_t k = 0; k + 1 < seg.size(); ++k) {
            // The first and last pieces are drawn beyond their points, 20 degrees past the cure
            // limits. With a minimum of 150 and a first point at 160 the curve starts at 130. The
            // last list entry just ends a piece, hence the loop to size - 1.
            const double from = k == 0 ? std::min(tMin - 20, seg[0].m_Temperature) : seg[k].m_Temperature;
            const double to = k + 2 == seg.size() ? std::max(tMax + 20, seg[k + 1].m_Temperature) : seg[k + 1].m_Temperature;
            std::vector<QPointF> points;
            for (double T = from; T <= to + 1e-9; T += 1.0)
                points.push_back(c.WorldToDevice(l, std::round(shown(T) * 10),
                                                 std::round(CureSegmentTime(seg[k], style, T) * 60)));
            polyline(points);
        }
    }
}

void CViewProductCharts::DrawLoggerCurePanel(QPainter& p, const CProductChart& c, const CChartLayout& l, ChartTarget target)
{
    const int h = l.h;
    // Fills the strip that ComputeLayout keeps free on the cure chart. The height is four rows of
    // 1.5 h: one for the title and three for points, 96 pixels with h = 16.
    const QRect panel(QPoint(l.plot.right() + h, l.plot.top()), QPoint(l.outer.right() - h / 2, l.plot.top() + 4 * (3 * h / 2)));
    if (panel.width() <= 10)
        return;
    if (target == ChartTarget::Paper) {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(panel);
        p.drawRect(panel.adjusted(2, 2, -2, -2));
    } else {
        p.fillRect(panel, palette().color(QPalette::Button));
        // Dark edges at the top and left and light ones at the bottom and right make the panel
        // look sunken.
        p.setPen(palette().color(QPalette::Shadow));
        p.drawLine(panel.topLeft(), panel.topRight());
        p.drawLine(panel.topLeft(), panel.bottomLeft());
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(panel.bottomLeft(), panel.bottomRight());
        p.drawLine(panel.topRight(), panel.bottomRight());
    }
    const QRect inside = panel.adjusted(5, 5, -5, -5);
    QFont titleFont = scaledFont(l.font, 0.9, QFont::DemiBold);
    const QString title = ResourceText(IDS_LOGGER_CURE_POINTS, "Logger Cure Points");
    // A title longer than the panel is written smaller rather than cut.
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(title);
    // Shrinks in proportion: a title 120 pixels wide in 90 pixels of room goes from 12 to 9
    // pixels. Below 6 it is not reduced any further.
    if (titleWidth > inside.width() && titleWidth > 0)
        titleFont.setPixelSize(std::max(6, titleFont.pixelSize() * inside.width() / titleWidth));
    p.setFont(titleFont);
    p.setPen(l.text);
    p.drawText(QRect(inside.left(), inside.top(), inside.width(), h), Qt::AlignLeft | Qt::AlignTop,
               title);
    CProductDocument* paint = Paint();
    CSubDocument::PreserveModified keep(*paint);
    const CCureSpecification window = qrv::logger::CreateCureFromProduct(*paint);
    p.setFont(l.font);
    if (window.m_PointCount <= 0) {
        p.setPen(colourRef(0x8080FF));
        p.drawText(QRect(inside.left(), inside.top() + 3 * h / 2, inside.width(), h), Qt::AlignLeft | Qt::AlignTop,
                   ResourceText(IDS_NO_VALID_DATA, "No valid data"));
        return;
    }
    // Every comparison with NaN is false, so without a selected point no row below turns red.
    double selectedT = std::nan("");
    if (m_nSelectedPoint >= 0 && target == ChartTarget::Screen) {
        int32_t temperature = 0;
        paint->GetCurePoint(m_nSelectedPoint, nullptr, &temperature);
        selectedT = qrv::DecodeTemperature(qrv::ReadingWord(temperature));
    }
    for (int i = 0; i < window.m_PointCount; ++i) {
        const int y = inside.top() + (i + 1) * 3 * h / 2;
        const double T = qrv::DecodeTemperature(window.m_Temperatures[i]);
        const QString text = QString::fromStdString(qrv::FormatDuration(window.m_Times[i], 0)) +
                             QString::asprintf("@%.1f", qrv::DecodeTemperatureInUnit(window.m_Temperatures[i], m_nUnit));
        // The logger's window has no cure point numbers, so the selected point is recognised by
        // its temperature. Both sides are decoded to Celsius in the same way, which makes the
        // narrow tolerance sufficient.
        const bool red = target == ChartTarget::Screen && std::abs(T - selectedT) < 1e-9;
        int x = inside.left();
        if (target == ChartTarget::Screen) {
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(colourRef(0x00FFFF));
            p.drawEllipse(QPointF(x + h / 3.0, y + h / 2.0), h / 3.0, h / 3.0);
            p.setBrush(Qt::NoBrush);
            x += h;
        }
        p.setPen(red ? QColor(Qt::red) : l.text);
        p.drawText(QRect(x, y, inside.right() - x, h), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::number(i + 1) + QLatin1Char(' ') + text);
    }
}

void CViewProductCharts::DrawMarkers(QPainter& p, ChartTarget target, const CChartLayout& l)
{
    if (target != ChartTarget::Screen) {
        // On paper and in a copy: the cure points, h/2 wide, with their values.
        if (m_nChart != 1)
            return;
        const CProductChart& c = m_charts[1];
        for (const CCureSegment& s : c.segments) {
            const double shown = m_nUnit == 1 ? s.m_Temperature * 9 / 5 + 32 : s.m_Temperature;
            // The points come from the segments and not from m_markers, whose rectangles fit the
            // screen layout alone.
            const QPointF at = c.WorldToDevice(l, std::round(shown * 10), std::round(s.m_Time * 60));
            const double r = l.h / 4.0;
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(QColor(Qt::green));
            p.drawEllipse(at, r, r);
            p.setBrush(Qt::NoBrush);
            const long seconds = long(std::lround(s.m_Time * 60));
            p.setFont(scaledFont(l.font, 0.8));
            // Minutes are not carried over into hours here: 90.5 minutes are 5430 seconds and
            // appear as 90:30.
            p.drawText(QPointF(at.x() + l.h, at.y() + r),
                       QString::asprintf("(%.1f", shown) + m_strUnit +
                           QString::asprintf(" : %ld:%.2d)", seconds / 60, int(seconds % 60)));
        }
        return;
    }
    const QRectF plot = QRectF(l.plot).adjusted(0, 0, 1, 1);
    for (const CChartMarker& mk : m_markers) {
        // A marker that would stick out over the edge of the plot is not drawn at all.
        if (!plot.contains(mk.rect.topLeft()) || !plot.contains(mk.rect.bottomRight()))
            continue;
        p.setPen(QPen(Qt::black, 1));
        if (mk.kind == 0) {
            const QRectF& r = mk.rect;
            p.setBrush(colourRef(0x00FFFF));
            p.drawPolygon(QPolygonF({QPointF(r.center().x(), r.top()), QPointF(r.right(), r.center().y()),
                                     QPointF(r.center().x(), r.bottom()), QPointF(r.left(), r.center().y())}));
        } else {
            p.setBrush(mk.selected ? colourRef(0x0000FF) : colourRef(0x00FF00));
            p.drawEllipse(mk.rect);
        }
        p.setBrush(Qt::NoBrush);
    }
}

QString CViewProductCharts::ReadoutText() const
{
    // The readout holds tenths of the shown unit and seconds. (1500, 750) gives "12:30 @150.0"
    // followed by the unit.
    if (m_readout.x() == kNone || m_readout.y() == kNone)
        return {};
    return clockText(long(m_readout.y())) + QStringLiteral(" @") + QString::asprintf("%.1f", m_readout.x() / 10) + m_strUnit;
}

// Blue below the cure limits, red above them and black between. DrawReadout relies on black
// meaning the normal case and writes any other colour in bold.
QColor CViewProductCharts::ReadoutColour() const
{
    const double T = m_readout.x() / 10;
    if (T < m_minCure)
        return colourRef(0xFF0000);
    if (T > m_maxCure)
        return colourRef(0x0000FF);
    return Qt::black;
}

void CViewProductCharts::DrawReadout(QPainter& p, const CChartLayout& l)
{
    const QString text = ReadoutText();
    if (text.isEmpty())
        return;
    const CProductChart& c = m_charts[1];
    const QPointF at = c.WorldToDevice(l, m_readout.x(), m_readout.y());
    const QColor colour = ReadoutColour();
    const bool bold = colour != QColor(Qt::black);
    QFont font = scaledFont(l.font, 0.8, bold ? QFont::Bold : QFont::Normal);
    p.setPen(QPen(colour, 1, Qt::DotLine));
    // The dotted line drops from the top edge to the curve at the pointer's temperature, with the
    // readout text above the plot.
    p.drawLine(QPointF(at.x(), l.plot.top()), at);
    p.setFont(font);
    DrawInvertedText(p, int(at.x()), l.plot.top() - 2, text, Qt::AlignHCenter | Qt::AlignBottom, colour);
}

// --- Mouse -------------------------------------------------------------------------------------

QString CViewProductCharts::PaneText(int pane) const { return m_panes[pane] ? m_panes[pane]->text() : QString(); }

void CViewProductCharts::SetPaneText(int pane, const QString& text)
{
    if (m_panes[pane])
        m_panes[pane]->setText(text);
}

void CViewProductCharts::UpdateStatusPanes(QPointF device)
{
    if (!Paint()) {
        SetPaneText(0, {});
        SetPaneText(1, {});
        return;
    }
    // Outside the plot both panes are emptied, since a position there has no meaning on the axes.
    // Pane 0 shows the temperature and pane 1 the time.
    if (!insideRect(PlotRect(), device)) {
        SetPaneText(0, {});
        SetPaneText(1, {});
        return;
    }
    const QPointF w = DeviceToWorld(device);
    SetPaneText(0, QString::asprintf("%.1f", w.x() / 10) + m_strUnit);
    SetPaneText(1, clockText(long(w.y())));
}

void CViewProductCharts::NotifyOther(const UpdateHint& hint)
{
    if (CSrcDoc* doc = GetDocument())
        doc->UpdateAllViews(this, hint);
}

void CViewProductCharts::TrackCurve(QPointF device)
{
    const std::vector<CCureSegment>& seg = m_charts[1].segments;
    CProductDocument* paint = Paint();
    // A curve needs two points, and the position has to lie in the plot. Otherwise the old readout
    // is cleared so that it does not stay on the chart.
    if (!paint || seg.size() < 2 || !insideRect(PlotRect(), device)) {
        m_readout = {};
        return;
    }
    const QPointF w = DeviceToWorld(device);
    double T = w.x() / 10;
    if (m_nUnit == 1)
        T = (T - 32) * 5 / 9;
    const int k = CureSegmentAt(seg, T);
    CSubDocument::PreserveModified keep(*paint);
    const double minutes = CureSegmentTime(seg[size_t(k)], paint->GetValue(CProductDocument::kCureModel), T);
    // The temperature follows the pointer in the shown unit, but the time is taken from the curve,
    // not from the pointer's height.
    m_readout = QPointF(w.x(), std::round(minutes * 60));
}

void CViewProductCharts::DragConstraint(QPointF device)
{
    CProductDocument* paint = Paint();
    if (!paint || m_nSelected < 0 || m_nMarker < 0)
        return;
    CConstraintRecord r;
    std::string name;
    paint->GetConstraint(m_nSelected, r, name);
    const CConstraintRecord before = r;
    const QPointF w = DeviceToWorld(device);
    const CChartMarker& mk = m_markers[size_t(m_nMarker)];
    if (mk.kind == 0) {
        const double T1 = qrv::DecodeTemperatureInUnit(r.GetTemperature(1), m_nUnit);
        const double T2 = qrv::DecodeTemperatureInUnit(r.GetTemperature(2), m_nUnit);
        if (std::abs(T1 - T2) > 0.1) {
            const double slope = (r.GetTime(1) / 100.0 - r.GetTime(2) / 100.0) / (T1 - T2);
            // Moves the line through the pointer with its slope and both temperatures unchanged.
            // With 600 s at 100 degrees and 300 s at 200 the slope is -3. A pointer at 150 degrees
            // and 500 s gives an offset of 950 and new times of 650 and 350 s. A time that would
            // fall below zero is held at 0.
            const double offset = w.y() - w.x() / 10 * slope;
            for (int point : {1, 2}) {
                const double T = point == 1 ? T1 : T2;
                const double seconds = std::round(T * slope + offset);
                r.SetTime(point, int32_t(std::max(0.0, seconds) * 100));
            }
        } else {
            // An upright line moves across in temperature only.
            const uint32_t word = qrv::EncodeTemperatureFromUnit(w.x() / 10, m_nUnit);
            r.SetTemperature(1, word);
            r.SetTemperature(2, word);
        }
    } else {
        // The marker's item is the number of the constraint point, 1 or 2. Time is rounded to
        // whole seconds and stored in hundredths.
        r.SetTemperature(mk.item, qrv::EncodeTemperatureFromUnit(w.x() / 10, m_nUnit));
        r.SetTime(mk.item, int32_t(std::max(0.0, std::round(w.y())) * 100));
    }
    // Movements that lead to the same stored values write nothing, so the document is not touched
    // by a mere tremor of the mouse.
    if (r != before) {
        paint->SetConstraint(m_nSelected, r, name);
        RebuildMarkers();
        update();
    }
}

void CViewProductCharts::MoveCurePoint(QPointF device)
{
    CProductDocument* paint = Paint();
    if (!paint || m_nMarker < 0 || size_t(m_nMarker) >= m_markers.size())
        return;
    const int segment = m_markers[size_t(m_nMarker)].item;
    if (segment < 0 || size_t(segment) >= m_charts[1].segments.size())
        return;
    // The way back from marker to document: marker item, then segment, then the number of the cure
    // point.
    const int point = m_charts[1].segments[size_t(segment)].m_Index;
    const QPointF w = DeviceToWorld(device);
    const int32_t time = int32_t(std::max(0.0, std::round(w.y() * 100)));
    const int32_t temperature = int32_t(qrv::EncodeTemperatureFromUnit(w.x() / 10, m_nUnit));
    int32_t oldTime = 0, oldTemperature = 0;
    paint->GetCurePoint(point, &oldTime, &oldTemperature);
    if (time == oldTime && temperature == oldTemperature)
        return;
    paint->SetCurePoint(point, time, temperature);
    // Clears m_nMarker and fits the segments again, so the point can end up at another index.
    // Should it no longer be among them, m_nMarker stays at -1 and further moves are ignored by
    // the test at the top.
    RebuildMarkers();
    // The marker that was dragged, again by its point.
    for (size_t i = 0; i < m_markers.size(); ++i)
        if (m_charts[1].segments[size_t(m_markers[i].item)].m_Index == point)
            m_nMarker = int(i);
    update();
}

void CViewProductCharts::UpdateCursor(QPointF device)
{
    if (!Paint() || !insideRect(PlotRect(), device)) {
        unsetCursor();
        return;
    }
    // A marker comes before a hovered constraint, as it does when the button is pressed, so the
    // cursor tells what a click would take hold of.
    const int marker = HitMarker(device);
    if (marker >= 0)
        setCursor(m_markers[size_t(marker)].kind == 0 ? Qt::SizeAllCursor : Qt::PointingHandCursor);
    else if (m_nChart == 0 && m_nHover >= 0)
        setCursor(Qt::UpArrowCursor);
    else
        setCursor(Qt::CrossCursor);
}

void CViewProductCharts::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF device = event->position();
    m_mouse = device.toPoint();
    UpdateStatusPanes(device);
    if (!Paint())
        return;
    if (m_bDragging) {
        const QRect plot = PlotRect();
        // During a drag the pointer may leave the plot. Its position is then held at the nearest
        // edge, so dragged points stay within the shown ranges.
        const QPointF clamped(std::clamp(device.x(), double(plot.left()), double(plot.right())),
                              std::clamp(device.y(), double(plot.top()), double(plot.bottom())));
        if (m_nChart == 0) {
            DragConstraint(clamped);
        } else {
            MoveCurePoint(clamped);
            TrackCurve(clamped);
            update();
        }
        return;
    }
    // Without focus the view just offers its markers: no constraint is hovered and the curve
    // readout does not follow.
    if (!m_bFocus) {
        m_nMarker = HitMarker(device);
        UpdateCursor(device);
        return;
    }
    if (m_nChart == 0) {
        m_nMarker = m_nSelected >= 0 ? HitMarker(device) : -1;
        // Constraints are looked for only where no marker is hit, since the markers lie on the
        // selected line itself.
        const int hover = m_nMarker < 0 ? ConstraintAt(DeviceToWorld(device)) : -1;
        m_nHover = insideRect(PlotRect(), device) ? hover : -1;
    } else {
        m_nMarker = HitMarker(device);
        const QPointF before = m_readout;
        TrackCurve(device);
        // Repaints only when the readout has changed, as moves are frequent and each paint fits
        // the curve again.
        if (before != m_readout)
            update();
    }
    UpdateCursor(device);
}

void CViewProductCharts::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !Paint()) {
        CView::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    m_bFocus = true;
    const QPointF device = event->position();
    if (m_bDragging)
        return;
    m_nMarker = (m_nChart == 0 && m_nSelected < 0) ? -1 : HitMarker(device);
    if (m_nMarker >= 0) {
        m_bDragging = true;
        // Sends all mouse events here until the release, even outside the widget.
        // mouseReleaseEvent gives the mouse back, and the two have to stay paired.
        grabMouse();
        if (m_nChart == 1) {
            const int segment = m_markers[size_t(m_nMarker)].item;
            // The other views get the point's number in the document, not the index of the marker.
            // On the constraints chart the same hint carries the constraint's index.
            NotifyOther(UpdateHint(HINT_CHART_PICKED, m_charts[1].segments[size_t(segment)].m_Index));
        }
        return;
    }
    if (m_nChart == 0) {
        // A click beside every line, or outside the plot, gives -1. This ends the selection and is
        // reported to the other views like any other pick.
        const int hit = insideRect(PlotRect(), device) ? ConstraintAt(DeviceToWorld(device)) : -1;
        if (hit != m_nSelected) {
            m_nSelected = hit;
            NotifyOther(UpdateHint(HINT_CHART_PICKED, hit));
            RebuildMarkers();
            update();
        }
    }
}

void CViewProductCharts::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_bDragging) {
        CView::mouseReleaseEvent(event);
        return;
    }
    m_bDragging = false;
    releaseMouse();
    // A cure point left at the left or top edge has a marker that reaches out of the plot. Its
    // position is set once more from the release point, held within the plot.
    if (m_nChart == 1 && m_nMarker >= 0 && size_t(m_nMarker) < m_markers.size() &&
        !PlotRect().contains(m_markers[size_t(m_nMarker)].rect.topLeft().toPoint())) {
        const QRect plot = PlotRect();
        MoveCurePoint(QPointF(std::clamp(event->position().x(), double(plot.left()), double(plot.right())),
                              std::clamp(event->position().y(), double(plot.top()), double(plot.bottom()))));
        m_nSelected = -1;
    }
    NotifyOther(HINT_CHART_DRAG_ENDED);
    update();
}

void CViewProductCharts::leaveEvent(QEvent*)
{
    // A drag goes on outside the widget, so its panes and readout are left alone.
    if (m_bDragging)
        return;
    m_mouse = QPoint(-30000, -30000);
    SetPaneText(0, {});
    SetPaneText(1, {});
    if (m_readout != QPointF()) {
        m_readout = {};
        update();
    }
}

void CViewProductCharts::focusInEvent(QFocusEvent*)
{
    m_bFocus = true;
    // Readout and focus go together: it starts empty and returns with the next move over the
    // curve. The panes take the highlight colours to show that the chart has the focus.
    m_readout = {};
    QPalette pal = palette();
    for (QLabel* pane : m_panes) {
        pal.setColor(QPalette::Window, pal.color(QPalette::Active, QPalette::Highlight));
        pal.setColor(QPalette::WindowText, pal.color(QPalette::Active, QPalette::HighlightedText));
        pane->setPalette(pal);
    }
    update();
}

void CViewProductCharts::focusOutEvent(QFocusEvent*)
{
    m_bFocus = false;
    m_readout = {};
    for (QLabel* pane : m_panes)
        pane->setPalette(palette());
    update();
}

// --- Commands, copy and print ------------------------------------------------------------------

QByteArray CViewProductCharts::ChartSvg()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    const QSize size(width(), std::max(1, height() - kStatusHeight));
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(QStringLiteral("QRV EMF"));
    CSrcDoc* doc = GetDocument();
    svg.setDescription(doc ? QString::fromStdString(doc->GetPathName()) : QString());
    {
        // The painter lives in its own block because the SVG is complete only once painting has
        // ended. The bytes must not be returned before that.
        QPainter p(&svg);
        p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
        Render(p, ChartTarget::Vector, QRect(QPoint(0, 0), size), m_charts[m_nChart].screen.font);
    }
    return bytes;
}

QImage CViewProductCharts::ChartImage()
{
    const QSize size(width(), std::max(1, height() - kStatusHeight));
    QImage image(size, QImage::Format_RGB32);
    image.fill(palette().color(QPalette::Button));
    {
        QPainter p(&image);
        // Drawn as for the screen, with selection and markers. The marker rectangles are in widget
        // coordinates and fit because the image has the size and font of the chart area.
        Render(p, ChartTarget::Screen, QRect(QPoint(0, 0), size), m_charts[m_nChart].screen.font);
    }
    return image;
}

void CViewProductCharts::OnEditCopy()
{
    if (!Paint())
        return;
    // The clipboard takes ownership of this object, so it is not deleted here. It offers the chart
    // as a vector drawing and as an image, and the receiving program picks the one it can use.
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("image/svg+xml"), ChartSvg());
    mime->setImageData(ChartImage());
    QApplication::clipboard()->setMimeData(mime);
}

bool CViewProductCharts::PrintChart(QPrinter& printer, std::string& error)
{
    CProductChartsPrinter printable(*this);
    if (!qrv::print::PrintToPrinter(printable, printer, error)) {
        // A failure always comes with a text: the printing code's own message is kept, and the
        // general one is used if there is none.
        if (error.empty())
            error = ResourceText(IDS_PRINT_FAILED, "The chart could not be printed.").toStdString();
        return false;
    }
    return true;
}

void CViewProductCharts::OnFilePrint(bool direct)
{
    QPrinter* printer = qrv::print::ApplicationPrinter();
    if (!printer)
        return;
    // The stored page setup is loaded before the dialog opens, so the dialog starts from it.
    // Direct printing skips the dialog, and cancelling the dialog prints nothing.
    qrv::LoadPageSetup(kChartsClass);
    if (!direct) {
        QPrintDialog dialog(printer, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    std::string error;
    if (!PrintChart(*printer, error))
        QMessageBox::warning(this, QString(), QString::fromStdString(error));
}

void CViewProductCharts::OnFilePrintPreview()
{
    qrv::LoadPageSetup(kChartsClass);
    // The preview can outlive this view. The guarded pointer turns null when the view is
    // destroyed, and the callbacks test it before use.
    QPointer<CViewProductCharts> self(this);
    auto* preview = new qrv::print::CQRVPreviewView(
        [self]() -> std::unique_ptr<qrv::print::IPrintable> {
            if (!self)
                return nullptr;
            return std::make_unique<CProductChartsPrinter>(*self);
        },
        [] { return qrv::gdi::DeviceInfo::Paged(*qrv::print::ApplicationPrinter()); }, kChartsClass,
        false, nullptr);
    // The preview stands in for the main window's client area while it is shown.
    auto* frame = qobject_cast<QMainWindow*>(GetContext().mainFrame);
    // Taking the widget out leaves it alive without an owner in the window. setCentralWidget would
    // otherwise delete the widget it replaces, and there would be nothing to return to.
    QPointer<QWidget> client = frame ? frame->takeCentralWidget() : nullptr;
    QPointer<QMainWindow> window(frame);
    auto close = [preview, client, window] {
        if (window && client) {
            // The preview is taken out first for the same reason: setting the old client directly
            // would delete it at once. It is running this very callback, so its deletion is left
            // to deleteLater.
            window->takeCentralWidget();
            window->setCentralWidget(client);
            client->show();
        }
        preview->deleteLater();
    };
    preview->onClose = close;
    // Closes first, so the main window has its old content back before the print dialog opens. The
    // preview is deleted later, when control returns to the event loop, so this function object is
    // still valid after close().
    preview->onPrint = [self, close] {
        close();
        if (self)
            self->OnFilePrint(false);
    };
    preview->onPageSetup = [preview] { return qrv::print::DoPageSetup(kChartsClass, preview); };
    preview->onPrintSetup = [preview] { return qrv::print::DoPrintSetup(kChartsClass, preview); };
    preview->UpdateControls();
    if (frame) {
        if (client)
            client->hide();
        frame->setCentralWidget(preview);
    } else {
        // Without a main window the preview is a window of its own and has to delete itself when
        // the user closes it.
        preview->setAttribute(Qt::WA_DeleteOnClose);
        preview->resize(800, 600);
        preview->show();
    }
    preview->setFocus();
}

bool CViewProductCharts::OnCommand(int id, qrv::cmd::CmdMsg& msg)
{
    // Every command comes in two forms: an update request that asks for the enabled and checked
    // state, and the call that carries it out. True means the command belongs to this view, also
    // when there is no document and nothing is done.
    const bool paint = Paint() != nullptr;
    switch (id) {
    case ID_CHART_CONSTRAINTS:
    case ID_CHART_CURE: {
        const int chart = id == ID_CHART_CURE ? 1 : 0;
        if (msg.IsUpdate()) {
            msg.ui->Enable(paint);
            msg.ui->SetCheck(m_nChart == chart);
        } else if (paint) {
            chart == 1 ? ShowCureChart() : ShowConstraintsChart();
        }
        return true;
    }
    case ID_EDIT_COPY:
        if (msg.IsUpdate())
            msg.ui->Enable(paint);
        else
            OnEditCopy();
        return true;
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_DIRECT:
        if (msg.IsUpdate())
            msg.ui->Enable(paint);
        else if (paint)
            OnFilePrint(id == ID_FILE_PRINT_DIRECT);
        return true;
    case ID_FILE_PRINT_PREVIEW:
        if (msg.IsUpdate())
            msg.ui->Enable(paint);
        else if (paint)
            OnFilePrintPreview();
        return true;
    case ID_PANE_ATTRIBUTES:
    case ID_PANE_TEMPERATURE:
    case ID_PANE_TIME:
        // The panes have no action of their own. Answering the update request is enough to enable
        // or grey them.
        if (msg.IsUpdate())
            msg.ui->Enable(paint);
        return true;
    default: return false;
    }
}
