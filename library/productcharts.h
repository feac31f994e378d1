// The paint-type charts: beside the paint-type editor, one of two charts of
// the open paint type, temperature across and time upwards:
//   chart 0, the time-above constraints: each a straight line, hatched on
//            one side, its name along the line;
//   chart 1, the cure curve through the cure points, the cure window the
//            logger would be programmed with, and the minimum and maximum
//            cure temperatures.
// Both are printed, previewed and copied (SVG and PNG). With the mouse the
// constraints are picked and dragged by their markers, the cure points are
// dragged, and over the cure chart a read-out shows the curve's time at the
// mouse's temperature. Everything the mouse shows is state drawn by the
// paint event.
#pragma once

#include "data/cure.h"
#include "ui/controls/view.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRect>
#include <QString>

#include <vector>

class CProductDocument;
class QLabel;
class QPainter;
class CQR_ToolBar;
class QAction;
class QPrinter;

// Update hints of the paint-type editor and its charts.
enum : int {
    HINT_CONSTRAINT_COLOUR = 250,
    HINT_CONSTRAINT_STORED = 251,
    HINT_CHART_PICKED = 252,
    HINT_CHART_DRAG_ENDED = 253,
    HINT_PAINT_UNIT = 254,
    HINT_CURE_POINT_COUNT = 255,
    HINT_MAX_CURE_TEMPERATURE = 256,
    HINT_MIN_CURE_TEMPERATURE = 257,
    HINT_CURE_POINT_STORED = 258,
    HINT_CURE_PAGE_SHOWN = 259,
    HINT_CONSTRAINTS_PAGE_SHOWN = 260,
    HINT_CURE_STYLE = 261,
    HINT_CURE_POINT_SHOWN = 262,
};

// The step of the temperature ticks in degrees for a range and the number
// of labels that fit: 1, 5, 10, 20, 50, 100 or, above 100, a multiple of
// 100; 0 (no ticks) when no such step fits in the range.
long TemperatureTickStep(double rangeDegrees, long count);

// Where a chart is drawn: on screen, on paper, or into a vector copy.
enum class ChartTarget { Screen, Paper, Vector };

struct CChartLayout {
    QRect outer;
    QRect plot;
    QFont font;
    QColor text = Qt::black;
    QColor fill = Qt::white;
    bool fillFlag = false;
    int h = 16;            // line height of the font
    double vScale = 1;     // seconds per device unit
    double hScale = 1;     // tenths of a degree per device unit
};

// One constraint as drawn: world units while computed, device units after.
struct CConstraintLine {
    bool sloped = false;
    double slope = 0;       // seconds per degree
    double intercept = 0;   // seconds
    QPointF start, end;     // the line clipped to the plotting bounds
    QPointF p1, p2;         // the constraint's two points
};

class CProductChart {
public:
    CChartLayout screen, print;
    QString title, unit, hLabel, vLabel, side;
    // Bounds: tenths of a degree of the display unit, and seconds.
    double minTemperature = 0, maxTemperature = 0;
    double minTime = 0, maxTime = 0;
    std::vector<CConstraintLine> lines;
    std::vector<CCureSegment> segments;

    // Empties the list and fills it with `count` new items of the kind
    // (0 constraint lines, 1 cure segments).
    void AllocateItems(int count, int kind);
    QPointF WorldToDevice(const CChartLayout& l, double tenths, double seconds) const;
    // A time below 0 is taken as 0.
    QPointF DeviceToWorld(const CChartLayout& l, QPointF device) const;
};

// A draggable marker: kind 0 moves a whole constraint (a yellow diamond),
// kind 1 a point (a circle, red when selected, green otherwise).
struct CChartMarker {
    int kind = 1;
    QRectF rect;
    bool selected = false;
    int item = -1;  // chart 1: the segment it stands for; chart 0: the constraint point 1 or 2
};

class CViewProductCharts : public CView {
    Q_OBJECT

public:
    enum : int {
        ID_CHART_CONSTRAINTS = 32802,
        ID_CHART_CURE = 32803,
        ID_FILE_PRINT = 57607,
        ID_FILE_PRINT_DIRECT = 57608,
        ID_FILE_PRINT_PREVIEW = 57609,
        ID_EDIT_COPY = 57634,
        ID_PANE_ATTRIBUTES = 32800,
        ID_PANE_TEMPERATURE = 305,
        ID_PANE_TIME = 306,
    };

    explicit CViewProductCharts(const ViewContext& context, QWidget* parent = nullptr);
    ~CViewProductCharts() override;

    void OnInitialUpdate() override;
    HintEffect OnUpdate(ISrcDocView* sender, const UpdateHint& hint) override;
    // A language switch: the charts' titles, labels and buttons afresh.
    void changeEvent(QEvent* event) override;

    virtual void ShowConstraintsChart();
    virtual void ShowCureChart();
    int CurrentChart() const { return m_nChart; }
    const CProductChart& Chart(int n) const { return m_charts[n]; }
    QRect PlotRect() const { return m_charts[m_nChart].screen.plot; }
    QPointF WorldToDevice(double tenths, double seconds) const;
    QPointF DeviceToWorld(QPointF device) const;
    const std::vector<CChartMarker>& Markers() const { return m_markers; }
    int SelectedConstraint() const { return m_nSelected; }
    int HoverConstraint() const { return m_nHover; }
    // The read-out: world point (0, 0 for none) and its text and colour.
    QPointF Readout() const { return m_readout; }
    QString ReadoutText() const;
    QColor ReadoutColour() const;
    QString PaneText(int pane) const;
    int TemperatureUnit() const { return m_nUnit; }

    // Draws the current chart for a target into `outer` (the whole page or
    // picture), laying the chart out for it.
    void Render(QPainter& painter, ChartTarget target, const QRect& outer, const QFont& font);
    // The current chart as an SVG picture and as a PNG image, at the view's size.
    QByteArray ChartSvg();
    QImage ChartImage();
    // Edit > Copy: both on the clipboard.
    void OnEditCopy();
    // Prints the current chart on a printer (or PDF file) through the
    // print-job driver; false, with a reason, when it did not print.
    bool PrintChart(QPrinter& printer, std::string& error);
    void OnFilePrint(bool direct);
    void OnFilePrintPreview();

    void RebuildMarkers();

protected:
    bool OnCommand(int id, qrv::cmd::CmdMsg& msg) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class CProductChartsPrinter;
    CProductDocument* Paint() const;
    void TakeUnit();
    void ComputeAxisRanges();
    void ComputeLayout(CChartLayout& layout, ChartTarget target, const QRect& outer, int chart) const;
    void LoadTexts();
    void ResetColours();

    void DrawFrame(QPainter& p, const CProductChart& c, const CChartLayout& l, ChartTarget target);
    void DrawTimeTicks(QPainter& p, const CProductChart& c, const CChartLayout& l);
    void DrawTemperatureTicks(QPainter& p, const CProductChart& c, const CChartLayout& l);
    void DrawLabelledLine(QPainter& p, const CProductChart& c, const CChartLayout& l, double tenths, bool maximum);
    void DrawConstraintsChart(QPainter& p, CProductChart& c, const CChartLayout& l, ChartTarget target);
    void DrawConstraint(QPainter& p, CProductChart& c, const CChartLayout& l, int i, bool selected);
    void DrawConstraintLabel(QPainter& p, const CProductChart& c, const CChartLayout& l, int i);
    void DrawCureChart(QPainter& p, CProductChart& c, const CChartLayout& l, ChartTarget target);
    void DrawCureCurves(QPainter& p, CProductChart& c, const CChartLayout& l, ChartTarget target);
    void DrawLoggerCurePanel(QPainter& p, const CProductChart& c, const CChartLayout& l, ChartTarget target);
    void DrawMarkers(QPainter& p, ChartTarget target, const CChartLayout& l);
    void DrawReadout(QPainter& p, const CChartLayout& l);

    int HitMarker(QPointF device) const;
    int ConstraintAt(QPointF world) const;
    void TrackCurve(QPointF device);
    void DragConstraint(QPointF device);
    void MoveCurePoint(QPointF device);
    void UpdateStatusPanes(QPointF device);
    void SetPaneText(int pane, const QString& text);
    void NotifyOther(const UpdateHint& hint);
    void UpdateCursor(QPointF device);

    CProductChart m_charts[2];
    int m_nChart = 0;
    std::vector<CChartMarker> m_markers;
    int m_nUnit = 0;
    QString m_strUnit;
    double m_minCure = 0, m_maxCure = 0;  // display unit
    int m_nSelected = -1;
    int m_nHover = -1;
    int m_nMarker = -1;
    int m_nSelectedPoint = -1;  // cure point index marked red
    bool m_bDragging = false;
    bool m_bFocus = false;
    QPointF m_readout;  // tenths, seconds; (0, 0) none
    QPoint m_mouse{-30000, -30000};
    QWidget* m_bar = nullptr;
    CQR_ToolBar* m_tools = nullptr;
    QAction* m_actConstraints = nullptr;
    QAction* m_actCure = nullptr;
    QLabel* m_panes[2] = {nullptr, nullptr};
};
