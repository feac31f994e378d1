// The 2-D graph's layout and axes: value axes left and right, the time axis
// and the distance axis, with ticks from one table of steps, labels, minor
// ticks, grid lines, arrow heads and titles.
#include "graph/twod/graph2d.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "data/doctypes.h"
#include "data/samplereader.h"
#include "data/srcdoc.h"
#include "graph/drawing/styledline.h"
#include "platform/gdi/dc.h"
#include "settings/units.h"

namespace gdi = qrv::gdi;
using qrv::Rect;

namespace {

// A row is found by comparing threshold with the wanted distance between ticks, which is the range
// shown divided by the number of ticks that fit. Step is then the real distance. Minor is the
// number of parts a step is cut into, so minor - 1 small ticks stand between two labels.
struct StepRow {
    double threshold;
    double step;
    double unit;  // rounding unit of the first tick
    int minor;
};

// Thresholds fall from row to row, because the searches stop at the first row that fits. For a
// wanted distance of 25 the row with threshold 20 is the first match and gives a step of 50 with
// small ticks every 10. The last threshold of 0 catches whatever is left, down to zero.
constexpr StepRow kSteps[14] = {
    {500, 1000, 1000, 5}, {300, 500, 100, 5}, {200, 250, 100, 5}, {100, 200, 100, 5}, {50, 100, 100, 5},
    {20, 50, 50, 5},      {10, 15, 15, 3},    {5, 10, 10, 5},     {3, 5, 5, 5},       {2, 2, 2, 2},
    {1, 1, 1, 10},        {0.5, 0.5, 1, 5},   {0.25, 0.25, 1, 4}, {0, 0.1, 1, 5},
};

// Distances are divided by factor for display, and leastDecimals is the least precision while the
// axis shows 20 units or fewer.
struct DistanceUnit {
    double factor;
    int leastDecimals;
};
// The index is the distance unit that also goes to FormatLength and LengthUnitText, so the order
// here has to match theirs. The last two rows share one factor and differ in their decimals.
constexpr DistanceUnit kDistanceUnits[6] = {{1, 0}, {10, 1}, {1000, 3}, {25.4, 1}, {304.8, 2}, {304.8, 1}};

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

int C2DGraph::Layout(gdi::DC* dc, const Rect* in, Rect* out, int)
{
    // The old rectangle is handed out before the new one is taken, so a caller can put it back
    // later. With in null the stored rectangle is laid out again.
    if (out)
        *out = m_rectPlot;
    if (in)
        m_rectPlot = *in;
    Rect r = m_rectPlot;
    // An export uses the full rectangle. Otherwise margins are kept for labels and titles,
    // measured in text lines at the top, right and bottom and by a sample label's width at the
    // left.
    if (!m_bExportMode) {
        const int h = m_nLineHeight;
        r.left += 2 * h;
        r.top += 2 * h;
        r.right -= 2 * h;
        r.bottom -= 2 * h;
        r.left = m_rectPlot.left + (dc ? dc->GetTextExtent(QStringLiteral("X 123-")).cx : 0);
        // The top margin is three lines in all, 48 pixels for a line height of 16, because
        // DrawValueAxis writes its title above the arrow head.
        r.top += h;
    }
    // Kept apart from m_rectPlot, as MapSecondAxis and MakeWalk need the rectangle inside the
    // margins.
    m_rectAxes = r;
    if (dc)
        dc->SetMapMode(gdi::MapMode::Text);
    m_plot.SetRect(r, m_nAxis);
    return 1;
}

int C2DGraph::GetGridLineWidth(bool horizontal) const
{
    // Callers draw no grid for a width of 0 or less. Horizontal means that the line's thickness is
    // measured along X, which is why the time and distance axes pass true for their upright grid
    // lines.
    if (!m_pDC || !m_pDC->IsPrinting())
        return m_nScreenGridWidth;
    const int w = m_nPrintGridWidth;
    if (w < 2)
        return w;
    // The product is formed before the integer division so that small widths survive: 600 dots per
    // inch and a width of 2 give 1200 / 128 = 9 dots.
    return m_pDC->GetDeviceCaps(horizontal ? gdi::Cap::LogPixelsX : gdi::Cap::LogPixelsY) * w / 128;
}

void C2DGraph::ClipToPlot() { ClipToRect(m_plot.GetPixelRect(m_nAxis)); }

void C2DGraph::MapSecondAxis()
{
    // Gives the right-hand axis its value window. It has to run before anything is placed on that
    // axis, so both DrawAxes and DrawComputedCurves call it.
    switch (m_nSecondAxis) {
    case 3:
    case 8:
        m_plot.SetYRange(100, 0, m_nSecondAxis);
        break;
    // The window runs from 0 to 10 above the largest curve total, so the highest curve stays below
    // the top edge. Without a profile-based document the axis keeps the window it had.
    case 9: {
        CSrcDoc* doc = m_pDoc ? m_pDoc : ViewDocument();
        if (CProfileDocument* based = doc ? doc->GetProfileBasedDocument() : nullptr) {
            CSubDocument::PreserveModified keep(*based);
            m_plot.SetYRange(based->GetMaximumCurveTotal() + 10, 0, 9);
        }
        break;
    }
    default:
        // Its own window, mapped onto the current axes rectangle.
        if (m_nSecondAxis > 0 && m_nSecondAxis < CGraphPlotArea::kAxes)
            m_plot.SetRect(m_rectAxes, m_nSecondAxis);
        break;
    }
}

void C2DGraph::DrawAxes(bool grid)
{
    // The DC must be set by the caller, as it is used here without a test. The frame lines drawn
    // first are the left and bottom edges; the right edge belongs to the second value axis.
    gdi::DC& dc = *m_pDC;
    const Rect px = m_plot.GetPixelRect(m_nAxis);
    const gdi::Pen oldPen = dc.SelectPen(gdi::Pen(gdi::PenStyle::Solid, 0, 0));
    dc.MoveTo(px.left, px.top);
    dc.LineTo(px.left, px.bottom);
    dc.LineTo(px.right, px.bottom);
    dc.SetTextColor(0);

    // The grid argument is the master switch over the four settings: index 0 is time, 1 the left
    // axis, 2 the right axis and 3 distance.
    bool on[4];
    for (int i = 0; i < 4; ++i)
        on[i] = grid && m_gridOn[i] != 0;

    DrawValueAxis(on[1], m_gridStyles[1], m_axisColours[1], true, m_nAxis);
    // DrawValueAxis reads the value window of its axis, so the second axis must be mapped before
    // it is drawn.
    MapSecondAxis();
    if (m_nSecondAxis != 0)
        DrawValueAxis(on[2], m_gridStyles[2], m_axisColours[2], false, m_nSecondAxis);

    // Mode 1 shows distance at the bottom, mode 2 time at the bottom and distance at the top, and
    // other values time alone. In mode 1 without a line speed just the plain bottom line from
    // above remains.
    switch (m_nAxisMode) {
    case 1:
        DrawDistanceAxis(on[3], m_gridStyles[3], m_axisColours[3], px.bottom, true);
        break;
    case 2:
        DrawTimeAxis(on[0], m_gridStyles[0], m_axisColours[0], px.bottom, true);
        DrawDistanceAxis(on[3], m_gridStyles[3], m_axisColours[3], px.top, false);
        break;
    default:
        DrawTimeAxis(on[0], m_gridStyles[0], m_axisColours[0], px.bottom, true);
        break;
    }
    dc.SelectPen(oldPen);
}

void C2DGraph::DrawValueAxis(bool grid, int gridStyle, qrv::Colour colour, bool left, int axis)
{
    gdi::DC& dc = *m_pDC;
    float xs, top, xe, bottom;
    m_plot.GetValueRect(xs, top, xe, bottom, axis);
    // Ticks are chosen in the displayed unit so that the labels are round numbers there. Each tick
    // is converted back with FromDisplayTemperature before it is turned into a pixel row.
    const double t = ToDisplayTemperature(top, axis), b = ToDisplayTemperature(bottom, axis);
    const double r = t - b;
    // An infinite top value would keep the tick loop below from ending.
    if (!std::isfinite(r))
        return;
    const Rect px = m_plot.GetPixelRect(axis);

    const gdi::TextMetrics tm = dc.GetTextMetrics();
    int h = tm.height + tm.externalLeading;
    // The height is a divisor in the next step, so it must not be zero.
    if (h == 0)
        h = 2;
    // One label for every three text lines, between 1 and 10. A plot 480 pixels high with lines of
    // 16 allows 480 / 48 = 10 labels; a range of 250 then wants a distance of 25.
    const int n = std::clamp((px.bottom - px.top) / (3 * h), 1, 10);
    const double q = r / n;
    // The search stops at row 10, whose step is 1, because the labels are printed without decimals
    // and finer steps would repeat the same number.
    int row = 10;
    for (int i = 0; i <= 10; ++i)
        if (kSteps[i].threshold < q) {
            row = i;
            break;
        }
    const double s = kSteps[row].step, unit = kSteps[row].unit;
    const int k = kSteps[row].minor;
    // Rounds a whole-numbered bottom value up to the next multiple of unit: with unit 50, a bottom
    // of 10 gives floor(59 / 50) * 50 = 50. A fractional bottom such as 50.5 can land just below
    // itself, and the test against px.bottom drops such a tick.
    const double F = std::floor((b + unit - 1) / unit) * unit;

    const int w = GetGridLineWidth(false);
    const qrv::Size x = dc.GetTextExtent(QStringLiteral("X"));
    const int xw = x.cx, xh = x.cy;
    const gdi::BkMode oldMode = dc.SetBkMode(gdi::BkMode::Transparent);

    // The lines of the right axis take the colour of the first probe whose reading at sample 0 is
    // of this axis's kind, which works because axis numbers are reading kinds. The left axis, or a
    // right axis with no such probe, stays black.
    qrv::Colour c = 0;
    if (!left) {
        CSrcDoc* doc = m_pDoc;
        CProfileDocument* profile = doc ? doc->GetProfileDocument() : nullptr;
        CProbeDocument* layout = profile ? profile->GetProbeDocument() : nullptr;
        if (layout) {
            CSubDocument::PreserveModified keep(*profile);
            CSampleReader reader(*profile);
            for (int p = 0; p < profile->GetProbeCount(); ++p) {
                const qrv::ReadingWord word = reader.GetProbeReading(p, 0);
                if (qrv::IsValidReading(word) && int(qrv::ReadingKind(word)) == axis) {
                    int flag = 0;
                    c = layout->GetProbeColour(p, flag);
                    break;
                }
            }
        }
    }

    const qrv::Colour oldText = dc.SetTextColor(colour);
    const bool printing = dc.IsPrinting();
    // On paper the pens grow with the width of a letter, so ticks keep their weight at high
    // resolutions: a width of 40 gives 10 and 5.
    const gdi::Pen major(gdi::PenStyle::Solid, printing ? xw / 4 : 3, c);
    const gdi::Pen minor(gdi::PenStyle::Solid, printing ? xw / 8 : 1, c);
    const gdi::Pen oldPen = dc.SelectPen(minor);

    // The loop goes one step beyond the top because small ticks are drawn below their label's
    // value. With a top of 230 and a step of 50, the pass for 250 draws no label but fills in 210,
    // 220 and 230.
    for (double u = F; t + s >= u; u += s) {
        char label[64];
        std::snprintf(label, sizeof label, "%.0f", u);
        const QString text = QString::fromLatin1(label);
        const int y = m_plot.YValueToPixel(FromDisplayTemperature(float(u), axis), axis);
        if (y > px.bottom)
            continue;
        if (u <= t) {
            const qrv::Size ls = dc.GetTextExtent(text);
            dc.SelectPen(major);
            if (left) {
                dc.TextOut(px.left - ls.cx - xw, y - ls.cy / 2, text);
                dc.MoveTo(px.left - 4 * xw / 5, y);
                dc.LineTo(px.left, y);
            } else {
                dc.TextOut(px.right + xw, y - ls.cy / 2, text);
                dc.MoveTo(px.right + 4 * xw / 5, y);
                dc.LineTo(px.right, y);
            }
            if (w > 0 && grid)
                StrokeStyledPath(dc, w, gridStyle, colour, px.left, y, px.right, y);
        }
        dc.SelectPen(minor);
        for (int j = 1; j < k; ++j) {
            const double m = u - s / k * j;
            if (m < b || m > t)
                continue;
            const int ym = m_plot.YValueToPixel(FromDisplayTemperature(float(m), axis), axis);
            if (left) {
                dc.MoveTo(px.left - 3 * xw / 5, ym);
                dc.LineTo(px.left, ym);
            } else {
                dc.MoveTo(px.right + 3 * xw / 5, ym);
                dc.LineTo(px.right, ym);
            }
        }
    }

    const int d = dc.GetTextExtent(QStringLiteral("-")).cy / 2;
    const int ax = left ? px.left : px.right;
    const qrv::Point head[3] = {{ax, px.top - d}, {ax - d, px.top}, {ax + d, px.top}};
    dc.SelectPen(gdi::Pen(gdi::PenStyle::Solid, 0, c));
    const gdi::Brush oldBrush = dc.SelectBrush(gdi::Brush(c));
    dc.Polygon(head, 3);
    dc.SelectBrush(oldBrush);
    // DrawAxes has not drawn the right edge, so the upright line is added here.
    if (!left) {
        dc.MoveTo(px.right, px.top);
        dc.LineTo(px.right, px.bottom);
    }

    std::string title;
    GetTitleText(left ? 1 : 2, title);
    const QString titleText = qs(title);
    const qrv::Size ts = dc.GetTextExtent(titleText);
    // The title ends at the axis and stands one text line clear of the plot, above the arrow head.
    dc.TextOut(ax - ts.cx, px.top - xh - ts.cy, titleText);

    dc.SetTextColor(oldText);
    dc.SelectPen(oldPen);
    dc.SetBkMode(oldMode);
}

void C2DGraph::DrawTimeAxis(bool grid, int gridStyle, qrv::Colour colour, int row, bool below)
{
    gdi::DC& dc = *m_pDC;
    float xStart, top, xEnd, bottom;
    m_plot.GetValueRect(xStart, top, xEnd, bottom, m_nAxis);
    const Rect px = m_plot.GetPixelRect(m_nAxis);
    double r = double(xEnd) - double(xStart);
    if (!std::isfinite(r))
        return;
    // A range below two minutes uses style 2, which also rules out the switch to minutes further
    // down.
    m_nTimeStyle = r < 120 ? 2 : 0;

    std::string endLabel;
    // FormatTime takes hundredths of a second. The label at the right end stands for the width of
    // the others, and the lower limit of 1 keeps it usable as a divisor.
    FormatTime(int32_t(double(xEnd) * 100), 1, endLabel);
    const int lw = std::max(1, int(dc.GetTextExtent(qs(endLabel)).cx));
    const int n = std::min((px.right - px.left) / (3 * lw), 15);
    // On a plot too narrow for one label the wanted distance becomes infinite, which selects the
    // coarsest step.
    double q = n > 0 ? r / n : HUGE_VAL;
    const bool minutes = m_nTimeStyle == 0 && q > 60;
    double x0 = xStart;
    // Steps are then picked in minutes and turned back into seconds later. A range of 3600 s with
    // 10 labels wants 360 s, or 6 minutes; the row with threshold 5 gives 10 minutes, so the step
    // is 600 s.
    if (minutes) {
        r /= 60;
        q /= 60;
        x0 /= 60;
    }
    // Stays -1 if the range is negative. Then the line, arrow head and title are drawn without
    // ticks.
    int rowIndex = -1;
    for (int i = 0; i < 14; ++i)
        if (kSteps[i].threshold <= q) {
            rowIndex = i;
            break;
        }

    const int dh = dc.GetTextExtent(QStringLiteral("-")).cy;
    const gdi::Pen oldPen = dc.SelectPen(gdi::Pen(gdi::PenStyle::Solid, 0, 0));
    dc.MoveTo(px.left, row);
    dc.LineTo(px.right, row);

    if (rowIndex >= 0) {
        double s = kSteps[rowIndex].step, unit = kSteps[rowIndex].unit;
        const int k = kSteps[rowIndex].minor;
        double F = std::floor((x0 + unit - 1) / unit) * unit;
        if (minutes) {
            s *= 60;
            F *= 60;
        }
        const int w = GetGridLineWidth(true);
        const gdi::Pen major(gdi::PenStyle::Solid, dc.IsPrinting() ? dh / 8 : 2, 0);
        double end = xEnd;

        // With clock times the ticks are moved so that they fall on round times of day. For a
        // start at 10:07:20 and a step of 600 s the offset is 440 s; a first tick at 0 moves to
        // -440, and the next one, at 160 s, is 10:10:00.
        if (!IsRelativeTime()) {
            double date = 0;
            struct tm tm {};
            if (GetSampleDateTime(0, date, false) && AutomationDateToTm(date, tm)) {
                const int64_t perStep = int64_t((s + 0.5) / 60);
                const int64_t whole = int64_t(s + 0.5);
                int64_t offset = 0;
                // Steps below a minute align on the seconds alone: a start at second 20 with a
                // step of 30 is moved by 20. A step that rounds to 0 seconds is not moved, which
                // also avoids a remainder by zero.
                if (perStep < 1 && whole > 0)
                    offset = tm.tm_sec % whole;
                else if (perStep >= 1)
                    offset = (tm.tm_sec + 60 * tm.tm_min) % (perStep * 60);
                F -= double(offset);
                end += double(offset);
            }
        }

        // The axis title at the right end shares the labels' line: a label
        // that would run into it is left out.
        std::string title;
        TimeAxisHint(title);
        const int titleLeft = AxisEndTitleLeft(dh / 2, title);
        for (double u = F; end + s >= u; u += s) {
            const int x = m_plot.XValueToPixel(float(u));
            // After the clock shift the first ticks may lie left of the plot. Their small ticks
            // lie further left still, so the whole pass can be skipped.
            if (x < px.left)
                continue;
            if (u <= end && x < px.right) {
                dc.SelectPen(major);
                if (below) {
                    std::string label;
                    FormatTime(int32_t(u * 100), 1, label);
                    const QString text = qs(label);
                    const qrv::Size ls = dc.GetTextExtent(text);
                    // The left side is the label's right edge, written this way because halving an
                    // odd width loses a pixel. Just the text is left out; the tick and the grid
                    // line are still drawn.
                    if (x - ls.cx / 2 + ls.cx < titleLeft - dh / 2)
                        dc.TextOut(x - ls.cx / 2, row + ls.cy, text);
                    dc.MoveTo(x, row);
                    dc.LineTo(x, row + 4 * dh / 5);
                }
                if (w > 0 && grid)
                    StrokeStyledPath(dc, w, gridStyle, colour, x, px.top, x, px.bottom);
            }
            if (!below)
                continue;
            dc.SelectPen(gdi::Pen(gdi::PenStyle::Solid, 0, 0));
            for (int j = 1; j < k; ++j) {
                const double m = u - s / k * j;
                if (m < xStart || m > end)
                    continue;
                const int xm = m_plot.XValueToPixel(float(m));
                if (xm < px.right && xm >= px.left) {
                    dc.MoveTo(xm, row);
                    dc.LineTo(xm, row + 3 * dh / 5);
                }
            }
        }
    }
    std::string hint;
    TimeAxisHint(hint);
    // Uses the same title and the same dh / 2 as the call of AxisEndTitleLeft above, so the title
    // lands in the space that was kept free.
    DrawAxisEnd(row, dh / 2, hint, below);
    dc.SelectPen(oldPen);
}

void C2DGraph::DrawDistanceAxis(bool grid, int gridStyle, qrv::Colour colour, int row, bool below)
{
    // Without a line speed no time has a distance: there is no distance axis.
    if (m_plot.GetLineSpeed() <= 0)
        return;
    gdi::DC& dc = *m_pDC;
    const Rect px = m_plot.GetPixelRect(m_nAxis);
    const int unitIndex = std::clamp(int(m_nDistanceUnit), 0, 5);
    const DistanceUnit du = kDistanceUnits[unitIndex];
    const double leftDistance = m_plot.PixelToDistance(px.left);
    const double e = m_plot.PixelToDistance(px.right);
    // The visible length in the displayed unit. It decides both the decimals and the step.
    const double f = (e - leftDistance) / du.factor;
    if (!std::isfinite(f))
        return;
    int p = m_nDistancePrecision;
    // More than 20 units need no decimals. Below that the configured precision counts, but not
    // less than the unit's own minimum.
    p = f > 20 ? 0 : std::max(p, du.leastDecimals);

    std::string endLabel;
    qrv::FormatLength(endLabel, int(e), unitIndex, p);
    const int lw = std::max(1, int(dc.GetTextExtent(qs(endLabel)).cx));
    const int n = std::clamp((px.right - px.left) / (3 * lw), 1, 15);
    // The lower limit keeps the wanted distance positive for an empty or reversed range, so a row
    // is found and the step is at least 0.1.
    const double q = std::max(f / n, 0.0001);
    const double x0 = leftDistance / du.factor;
    double s, F;
    if (q <= 1000) {
        int rowIndex = 13;
        for (int i = 0; i < 14; ++i)
            if (kSteps[i].threshold <= q) {
                rowIndex = i;
                break;
            }
        const double unit = kSteps[rowIndex].unit;
        s = kSteps[rowIndex].step;
        F = std::floor((unit + x0 - 1) / unit) * unit;
    } else {
        // Beyond the table the step is a whole number of thousands: a wanted distance of 2600
        // gives 2000, and a left edge at 3400 starts at 3000.
        s = std::floor(q / 1000) * 1000;
        F = std::floor(x0 / 1000) * 1000;
    }
    // Back from the displayed unit to that of PixelToDistance, which the pixel mapping and the end
    // of the loop use.
    s *= du.factor;
    F *= du.factor;

    const int dh = dc.GetTextExtent(QStringLiteral("-")).cy;
    const int w = GetGridLineWidth(true);
    const gdi::Pen oldPen = dc.SelectPen(gdi::Pen(gdi::PenStyle::Solid, 0, 0));
    dc.MoveTo(px.left, row);
    dc.LineTo(px.right, row);
    for (double u = F; u <= e; u += s) {
        std::string label;
        qrv::FormatLength(label, int(std::lround(u)), unitIndex, p);
        const QString text = qs(label);
        const qrv::Size ls = dc.GetTextExtent(text);
        const int x = m_plot.DistanceToPixel(u);
        // A label that would stick out on the left is dropped together with its tick and grid
        // line.
        if (x - ls.cx / 2 < px.left)
            continue;
        dc.MoveTo(x, row);
        if (below) {
            dc.LineTo(x, row + 4 * dh / 5);
            dc.TextOut(x - ls.cx / 2, row + ls.cy, text);
        } else {
            dc.LineTo(x, row - 4 * dh / 5);
            dc.TextOut(x - ls.cx / 2, row - 2 * ls.cy, text);
        }
        if (w > 0 && grid)
            StrokeStyledPath(dc, w, gridStyle, colour, x, px.top, x, px.bottom);
    }
    std::string name;
    qrv::LengthUnitText(name, unitIndex);
    DrawAxisEnd(row, dh / 2, name, below);
    dc.SelectPen(oldPen);
}

int C2DGraph::AxisEndTitleLeft(int d, const std::string& title) const
{
    const Rect px = m_plot.GetPixelRect(m_nAxis);
    // Shared by DrawTimeAxis, which keeps labels clear of the title, and DrawAxisEnd, which draws
    // it. With a graph edge at 800, a width of 60, a d of 8 and a plot edge at 760, the smaller of
    // 732 and 752 is taken.
    const int width = int(m_pDC->GetTextExtent(qs(title)).cx);
    // A margin of d keeps the last letter off the edge of the graph.
    return std::min(m_rectPlot.right - width - d, px.right - d);
}

void C2DGraph::DrawAxisEnd(int row, int d, const std::string& title, bool below)
{
    gdi::DC& dc = *m_pDC;
    const Rect px = m_plot.GetPixelRect(m_nAxis);
    // The arrow head starts at the plot's right edge and points d pixels beyond it.
    const qrv::Point head[3] = {{px.right, row - d}, {px.right, row + d}, {px.right + d, row}};
    const gdi::Pen oldPen = dc.SelectPen(gdi::Pen(gdi::PenStyle::Solid, 0, 0));
    const gdi::Brush oldBrush = dc.SelectBrush(gdi::Brush(0));
    dc.Polygon(head, 3);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
    const QString text = qs(title);
    const qrv::Size ts = dc.GetTextExtent(text);
    const int x = AxisEndTitleLeft(d, title);
    const gdi::BkMode oldMode = dc.SetBkMode(gdi::BkMode::Transparent);
    dc.TextOut(x, below ? row + d : row - d - ts.cy, text);
    dc.SetBkMode(oldMode);
}
