/*
 * Draws a chart of the total time a run's probes spent above a temperature, over the constraints
 * of the paint type. Draw calls Layout, which settles the temperature range, rebuilds the
 * per-probe tables when that range has moved, takes the time range from them and then places the
 * axes rectangle. The later drawing steps and the cursor readout rely on those ranges and that
 * rectangle, so Layout has to come first. Table times are in hundredths of a second, the axis
 * limits in seconds, and temperatures in the display unit. OnUpdate drops the tables when hints
 * call for it, and the next layout computes them again.
 */
#include "graph/timeabove/timeabovegraph.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "data/constraintrecord.h"
#include "data/ovensetupdocument.h"
#include "data/probedocument.h"
#include "data/productdocument.h"
#include "data/profiledocument.h"
#include "data/profileresults.h"
#include "data/readingword.h"
#include "data/samplereader.h"
#include "data/srcdoc.h"
#include "data/templatedocument.h"
#include "graph/base/printsettings.h"
#include "graph/drawing/antialiaspainter.h"
#include "graph/drawing/styledline.h"
#include "platform/gdi/dc.h"
#include "settings/settings.h"
#include "settings/units.h"

using qrv::Colour;
using qrv::Point;
using qrv::Rect;
namespace gdi = qrv::gdi;

namespace {

// The settings section shared by the options that ReadTimeAboveSettings reads by key.
constexpr const char* kSection = "Graph Options";
constexpr int kCrossCursor = 177;
constexpr Colour kBlack = 0;
constexpr Colour kWhite = qrv::rgb(255, 255, 255);

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Unit 1 is Fahrenheit, so 100 becomes 212; any other unit leaves the Celsius value as it is.
double toDisplay(double celsius, int unit) { return unit == 1 ? celsius * 9.0 / 5.0 + 32.0 : celsius; }

// The first of the steps at or above `start`; 0 when it passes `span` first.
int tickStep(int start, double span, std::initializer_list<int> steps)
{
    // A start of 0 is not in the lists the callers pass, so the search moves on to 1. With steps
    // 1, 5, 10, 20 a start of 7 gives 10 when the span is 40, but 0 when the span is 8, because 9
    // passes the span before 10 is reached.
    int step = std::max(start, 0);
    for (;;) {
        // This test also ends the search when start lies beyond the last listed step; without it
        // the loop would run on with nothing left to find.
        if (step > span)
            return 0;
        if (std::find(steps.begin(), steps.end(), step) != steps.end())
            return step;
        ++step;
    }
}

// The part of the convex polygon `poly` on one side of the line through a
// and b: side(p) = cross(b - a, p - a) with the sign of `sign`.
std::vector<Point> clipToSide(const std::vector<Point>& poly, Point a, Point b, double sign)
{
    // The sign of the cross product tells the side and its size grows with the distance from the
    // line, which is what lets the crossing point be interpolated below. If a and b coincide it is
    // 0 everywhere and the polygon comes back whole, so callers must handle that case themselves.
    auto side = [&](Point p) {
        return sign * (double(b.x - a.x) * (p.y - a.y) - double(b.y - a.y) * (p.x - a.x));
    };
    std::vector<Point> out;
    for (size_t i = 0; i < poly.size(); ++i) {
        // The modulo closes the polygon: the last corner is paired with the first.
        const Point p = poly[i], q = poly[(i + 1) % poly.size()];
        const double sp = side(p), sq = side(q);
        if (sp >= 0)
            out.push_back(p);
        // Both tests are strict so that a corner lying exactly on the line is added once, by the
        // test above, and not again as a crossing.
        if ((sp > 0 && sq < 0) || (sp < 0 && sq > 0)) {
            // The fraction of the way from p to q at which the side value reaches 0: with sp = 30
            // and sq = -10 it is 30 / 40 = 0.75.
            const double f = sp / (sp - sq);
            out.push_back({int(std::lround(p.x + f * (q.x - p.x))), int(std::lround(p.y + f * (q.y - p.y)))});
        }
    }
    return out;
}

}  // namespace

TimeAboveOptions ReadTimeAboveSettings()
{
    TimeAboveOptions o;
    // The last argument is the value used when the setting is absent. Method 2 therefore selects
    // the default branch in DrawConstraints, which fills the forbidden area.
    o.showConstraint = qrv::ReadSettingInt(kSection, "Show Constraint", 1);
    o.showMaxLine = qrv::ReadSettingInt(kSection, "Show Max Line", 0);
    o.showMinLine = qrv::ReadSettingInt(kSection, "Show Min Line", 0);
    o.thickLinePrint = qrv::ReadSettingInt(kSection, "Thick line print", 1);
    o.method = qrv::ReadSettingInt(kSection, "Time Above Method", 2);
    o.fill = qrv::GetColourSetting(56);
    o.frame = qrv::GetColourSetting(57);
    // Zero lets Layout derive the end of the time axis from the tables; any other value makes it
    // use topTime, which is in minutes.
    o.topTimeType = qrv::ReadSettingInt(kSection, "Top Time Type", 0);
    o.topTime = qrv::ReadSettingInt(kSection, "Top Time Time", 60);
    return o;
}

CTimeAboveGraph::CTimeAboveGraph(qrv::graph::IGraphHost* view) : CGraph(view)
{
    // Needs the view that the base constructor was given; a null view is allowed and leads to unit
    // 0.
    LoadUnits();
    m_options = ReadTimeAboveSettings();
}

CProfileDocument* CTimeAboveGraph::Profile() const
{
    // The document set on the graph wins over the view's; without either the result is null, which
    // callers have to test.
    CSrcDoc* doc = m_pDoc ? m_pDoc : (m_pView ? m_pView->GetSrcDoc() : nullptr);
    return doc ? doc->GetProfileDocument() : nullptr;
}

void CTimeAboveGraph::LoadUnits()
{
    CSrcDoc* doc = m_pView ? m_pView->GetSrcDoc() : nullptr;
    // The template's unit comes first, then the oven setup's. Only when neither exists does the
    // view's default apply, and then the unit cannot be switched, as there is no document here to
    // hold the choice.
    m_bUnitSwitchable = 1;
    if (CTemplateDocument* tmpl = doc ? doc->GetTemplateDocument() : nullptr) {
        CSubDocument::PreserveModified keep(*tmpl);
        m_nTemperatureUnit = tmpl->GetTemperatureUnit();
    } else if (COvenSetupDocument* setup = doc ? doc->GetOvenSetupDocument() : nullptr) {
        CSubDocument::PreserveModified keep(*setup);
        m_nTemperatureUnit = setup->GetTemperatureUnit();
    } else {
        m_nTemperatureUnit = m_pView ? m_pView->DefaultTemperatureUnit() : 0;
        m_bUnitSwitchable = 0;
    }
    // Anything but 1 is stored as 0, so later code can compare against 1 and the toggle in
    // OnPaneClick has just two states.
    m_nTemperatureUnit = m_nTemperatureUnit == 1 ? 1 : 0;
}

Point CTimeAboveGraph::ValueToPixel(double T, double t) const
{
    // T is in the display unit and t in hundredths of a second, while the time limits are in
    // seconds, hence the division by 100. Both ranges must be non-empty; Layout sees to that with
    // at least 20 degrees and at least one minute.
    const double w = m_rectAxes.width(), h = m_rectAxes.height();
    const double ft = (T - m_dTempLow) / (m_dTempHigh - m_dTempLow);
    const double ftime = (t / 100.0 - m_dTimeShort) / (m_dTimeLong - m_dTimeShort);
    // The clamp keeps the conversion to int defined for values far off the chart, such as the ends
    // of a steep constraint line.
    auto round = [](double v) { return int(std::clamp(v + 0.5, -1e8, 1e8)); };
    if (m_bTemperatureOnX)
        return {round(m_rectAxes.left + w * ft), round(m_rectAxes.bottom - h * ftime)};
    // Pixel y grows downwards, so the vertical share is subtracted from the bottom edge.
    return {round(m_rectAxes.left + w * ftime), round(m_rectAxes.bottom - h * ft)};
}

// ------------------------------------------------------------------ layout

int CTimeAboveGraph::Layout(gdi::DC* dc, const Rect* in, Rect* out, int)
{
    // The caller gets the rectangle as it was before this call, so this must precede the
    // assignment from in. With a null in, as Draw passes, the old rectangle stays and only the
    // ranges and the axes are worked out again.
    if (out)
        *out = m_rectPlot;
    if (in)
        m_rectPlot = *in;

    // Temperature range: the paint type's cure temperatures, or where either
    // is missing (or there is no paint type) the run's extremes; 10 degrees
    // of room on both sides.
    CSrcDoc* doc = m_pDoc ? m_pDoc : (m_pView ? m_pView->GetSrcDoc() : nullptr);
    CProfileDocument* profile = Profile();
    // Zero stands for a missing limit. Each limit is replaced on its own, so a cure minimum can be
    // paired with the maximum of the run.
    qrv::ReadingWord low = 0, high = 0;
    if (CProductDocument* paint = doc ? doc->GetProductDocument() : nullptr) {
        CSubDocument::PreserveModified keep(*paint);
        low = qrv::ReadingWord(paint->GetValue(CProductDocument::kMinTemperature));
        high = qrv::ReadingWord(paint->GetValue(CProductDocument::kMaxTemperature));
    }
    if ((low == 0 || high == 0) && profile && profile->GetSampleCount() > 0) {
        CSubDocument::PreserveModified keep(*profile);
        CProfileResults results(*profile);
        if (low == 0)
            low = results.GetMinimumTemperature(0, profile->GetSampleCount(), 0);
        if (high == 0)
            high = results.GetMaximumTemperature(0, profile->GetSampleCount(), 0);
    }
    // The limits are stored as encoded readings. The fallback is used as it stands, without
    // conversion, so it counts as a value in the display unit.
    auto valueOf = [this](qrv::ReadingWord w, double fallback) {
        return qrv::IsValidReading(w) && w != 0xFFFFFFFFu ? toDisplay(qrv::DecodeTemperature(w), m_nTemperatureUnit)
                                                          : fallback;
    };
    const double lo = valueOf(low, 0.0), hi = valueOf(high, 100.0);
    m_dTempLow = lo - 10;
    // Taking the larger of the two keeps the range at 20 degrees or more even if the maximum is
    // below the minimum. Limits of 150 and 200 give an axis from 140 to 210.
    m_dTempHigh = std::max(hi, lo) + 10;

    // Time range.
    m_dTimeShort = 0;
    if (profile) {
        // The bins are spread over the temperature range, so tables made for other limits would be
        // drawn at the wrong temperatures. The limits they were made for are kept beside them for
        // this comparison.
        if (m_tables.empty() || m_tablesLow != m_dTempLow || m_tablesHigh != m_dTempHigh)
            ComputeTables(*profile);
        if (m_options.topTimeType) {
            // Minutes to seconds, with at least one minute so that ValueToPixel never divides by
            // zero.
            m_dTimeLong = std::max(1, m_options.topTime) * 60.0;
        } else {
            int32_t M = 0;
            // Bin 0 holds the longest time of a probe, because the totals can only grow towards
            // lower temperatures.
            for (const auto& t : m_tables)
                M = std::max(M, t[0]);
            // The division drops the started minute and ten minutes are added: a longest time of
            // 150000 hundredths is 25 minutes, so the axis ends at 35 minutes, or 2100 seconds.
            m_dTimeLong = (M / 6000 + 10) * 60.0;
        }
    } else {
        m_dTimeLong = 3600;
    }

    // The axes inside the plot, with room around them for their texts.
    m_rectAxes = m_rectPlot;
    m_nYTitleOffset = 0;
    if (dc) {
        dc->SetMapMode(gdi::MapMode::Text);
        // In export mode the axes keep the whole plot rectangle and the title offset stays 0.
        if (!m_bExportMode) {
            const int line = m_nLineHeight > 0 ? m_nLineHeight : dc->GetTextMetrics().height;
            m_rectAxes.left += 2 * line;
            m_rectAxes.top += 2 * line;
            m_rectAxes.right -= 2 * line;
            m_rectAxes.bottom -= 2 * line;
            // Left of the axis stand its tick labels and, further out, its
            // title turned upright: three of the title's heights out, or
            // further when the widest label needs it, and all of it inside
            // the plot.
            const int h = dc->GetTextExtent(QStringLiteral("X")).cy;
            m_nYTitleOffset = std::max(3 * h, h / 2 + WidestYTickLabel(*dc) + h / 2 + h);
            // This replaces the left margin set above. The sample text sets a minimum width for
            // the margin, and the title offset widens it when the title needs more.
            m_rectAxes.left =
                m_rectPlot.left + std::max<int>(dc->GetTextExtent(QStringLiteral("X 123-")).cx, m_nYTitleOffset);
            m_rectAxes.bottom -= line / 2;
            // The text beside the end of the x axis ("Minutes", a unit) is
            // drawn half a line right of the axes: room for it whole.
            if (!dc->IsMetafile()) {
                // In a metafile DrawAxes puts this text in brackets behind the axis title instead,
                // so no room is needed for it.
                std::string unit;
                qrv::TemperatureUnitText(unit, m_nTemperatureUnit);
                const std::string end =
                    m_bTemperatureOnX ? unit : (m_pView ? m_pView->LoadString(1057) : std::string());
                const int room = dc->GetTextExtent(qs(end)).cx + line;
                // Taking the smaller edge means a long text can only widen the margin, never
                // narrow it.
                m_rectAxes.right = std::min(m_rectAxes.right, m_rectPlot.right - room);
            }
        }
    }
    return 1;
}

int CTimeAboveGraph::WidestYTickLabel(gdi::DC& dc) const
{
    // The labels run from the first to the last tick of the axis: the widest
    // is one of the two ends (a minus sign counts below zero).
    if (m_bTemperatureOnX)
        return dc.GetTextExtent(QString::number(int(m_dTimeLong / 60))).cx;
    // Must match the first and last values in DrawTemperatureTicks, or the space reserved would
    // not fit the labels drawn.
    const int first = int(m_dTempLow / 10) * 10, last = int(m_dTempHigh);
    return std::max(dc.GetTextExtent(QString::number(first)).cx, dc.GetTextExtent(QString::number(last)).cx);
}

void CTimeAboveGraph::ComputeTables(CProfileDocument& profile)
{
    CSubDocument::PreserveModified keep(profile);
    // One row per probe, filled with zeros; a negative probe count gives no rows.
    m_tables.assign(size_t(std::max(0, profile.GetProbeCount())), std::vector<int32_t>(kBins, 0));
    // Recorded so that Layout can tell when the range has moved and the tables no longer fit it.
    m_tablesLow = m_dTempLow;
    m_tablesHigh = m_dTempHigh;
    const double width = BinWidth();
    // The division brings the interval to hundredths of a second, the unit that Layout and
    // ValueToPixel expect of table values.
    const int32_t interval = profile.GetSampleInterval() / 10;
    const int32_t samples = profile.GetSampleCount();
    std::vector<int64_t> count(kBins, 0);
    for (int p = 0; p < int(m_tables.size()); ++p) {
        // Each sample adds its interval to bins 0 .. b - 1: count the samples
        // per b, then sum from the top down.
        std::fill(count.begin(), count.end(), 0);
        CSampleReader reader(profile, p);
        for (int32_t s = 0; s < samples; ++s) {
            const qrv::ReadingWord w = reader.GetReading(s);
            // A sample without a temperature spends no time at any temperature.
            if (!qrv::IsValidReading(w) || qrv::ReadingKind(w) != qrv::kReadingKindTemperature)
                continue;
            const double T = toDisplay(qrv::DecodeTemperature(w), m_nTemperatureUnit);
            // Rounds to the nearest bin edge. A sample 7.6 bin widths above the low end gives 8.1,
            // so b is 8 and bins 0 to 7 each gain one interval.
            const double b = std::trunc((T - m_dTempLow) / width + 0.5);
            // Samples with b below 1 add to no bin. The upper limit is applied while b is still a
            // double, so a very hot sample lands in the last counter rather than overflowing the
            // cast.
            if (b >= 1)
                ++count[size_t(std::min(b, double(kBins - 1)))];
        }
        // One running sum from the top replaces a loop over all lower bins for every sample, so
        // the work per probe is samples plus bins. The last bin always stays 0, as no counter lies
        // above it.
        int64_t above = 0;
        for (int i = kBins - 1; i >= 0; --i) {
            // Bin i gets every sample whose b exceeds i.
            if (i + 1 < kBins)
                above += count[size_t(i + 1)];
            // The product is formed in 64 bits and capped, so a very long run stays at the largest
            // value instead of wrapping to a negative time.
            m_tables[size_t(p)][size_t(i)] = int32_t(std::min<int64_t>(above * interval, INT32_MAX));
        }
    }
}

// -------------------------------------------------------------------- draw

int CTimeAboveGraph::LineWidth() const
{
    // One pixel on screen or without a device context; on paper the configured thickness, but at
    // least 1.
    return m_pDC && m_pDC->IsPrinting() ? std::max(1, qrv::graph::ReadPrintLineThickness()) : 1;
}

void CTimeAboveGraph::Draw(gdi::DC* dc, CSrcDoc* doc, int flag)
{
    // The base class comes first and is called even for a null dc; the helpers below draw through
    // m_pDC, not through a parameter.
    CGraph::Draw(dc, doc, flag);
    if (!dc)
        return;
    // The matching RestoreDC at the end undoes the font, background mode and clipping set here, so
    // every exit after this point has to reach it.
    const int saved = dc->SaveDC();
    if (!saved)
        return;
    // The axes' texts are measured in the font they are drawn in.
    const gdi::Font font = dc->PointFont(80);
    dc->SelectFont(font);
    // Both rectangles are null: the plot area stays as last set, while ranges, tables and axes are
    // brought up to date for this dc and font.
    Layout(dc, nullptr, nullptr, 0);
    // Reset before the curves are drawn, because DrawCurves adds each polyline to the footprint as
    // it goes.
    if (KeepsFootprint())
        m_footprint.Reset(m_rectAxes);
    else
        m_footprint.Reset({});
    dc->SetBkMode(gdi::BkMode::Transparent);
    // Constraint lines and their labels stay inside the chart, clear of the
    // titles around it.
    ClipToRect(m_rectAxes);
    DrawConstraints();
    // The tick labels and titles lie outside the axes rectangle, so clipping is lifted for them
    // and set again for the curves.
    dc->SelectClipRgn(nullptr);
    DrawAxes();
    ClipToRect(m_rectAxes);
    DrawCurves();
    if (dc->IsPrinting())
        DrawKey(m_rectPlot);
    dc->SelectClipRgn(nullptr);
    dc->RestoreDC(saved);
}

CTimeAboveGraph::ConstraintWindow CTimeAboveGraph::BuildConstraintWindow(const CConstraintRecord& c) const
{
    ConstraintWindow out;
    out.type = c.GetHatching();
    // A constraint is given by two points of temperature and time. Temperatures go to the display
    // unit and times to seconds, to match the axis limits.
    const double T1 = toDisplay(qrv::DecodeTemperature(c.GetTemperature(1)), m_nTemperatureUnit);
    const double T2 = toDisplay(qrv::DecodeTemperature(c.GetTemperature(2)), m_nTemperatureUnit);
    const double t1 = c.GetTime(1) / 100.0, t2 = c.GetTime(2) / 100.0;
    double TA, tA, TB, tB;
    // Temperatures less than 0.1 apart count as equal, since the slope below divides by their
    // difference.
    if (std::fabs(T1 - T2) >= 0.1) {
        // The line is written as t = k * T + b and extended over the whole temperature axis.
        // Points (180, 600 s) and (200, 300 s) give k = -15 and b = 3300, so on an axis from 170
        // to 210 the ends lie at 750 s and 150 s.
        const double k = (t1 - t2) / (T1 - T2), b = t1 - k * T1;
        TA = m_dTempLow;
        tA = k * TA + b;
        TB = m_dTempHigh;
        tB = k * TB + b;
        // Both ends past the longest time mean that the line misses the chart above it; the ends
        // then stay untrimmed.
        out.outside = tA > m_dTimeLong && tB > m_dTimeLong;
        // Moves an end that leaves the time range along the line to the limit. In the example
        // above with a limit of 600 s, the end at 750 s moves to T = (600 - 3300) / -15 = 180.
        auto clampEnd = [&](double& T, double& t) {
            // A line of constant time cannot be solved for T.
            if (k == 0)
                return;
            if (t > m_dTimeLong) {
                t = m_dTimeLong;
                T = (t - b) / k;
            } else if (t < m_dTimeShort) {
                t = m_dTimeShort;
                T = (t - b) / k;
            }
        };
        if (!out.outside) {
            clampEnd(TA, tA);
            clampEnd(TB, tB);
        }
    } else {
        // A constant temperature spans the whole time axis. The end order follows that of the two
        // points, which matters because DrawSegment starts the label at the first end.
        TA = TB = T1;
        tA = t1 >= t2 ? m_dTimeLong : m_dTimeShort;
        tB = t1 >= t2 ? m_dTimeShort : m_dTimeLong;
    }
    // Back to hundredths of a second, as ValueToPixel takes them.
    out.a = ValueToPixel(TA, tA * 100.0);
    out.b = ValueToPixel(TB, tB * 100.0);
    // Type 0 is a line only: its regions stay unset, and DrawConstraints tests the type before
    // using them.
    if (out.type == 0)
        return out;

    // The rectangle cut by the constraint's line: the side holding the chart's
    // corner of lowest temperature and shortest time (bottom left on either
    // axis layout) is what a maximum allows and what a minimum forbids.
    const Rect r = m_rectAxes;
    const std::vector<Point> rect{{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    const Point corner{r.left, r.bottom};
    double cornerSide = double(out.b.x - out.a.x) * (corner.y - out.a.y) - double(out.b.y - out.a.y) * (corner.x - out.a.x);
    // The line runs through the corner itself, so a point one pixel up and to the right, inside
    // the chart, decides the side instead.
    if (cornerSide == 0)
        cornerSide = double(out.b.x - out.a.x) * (corner.y - 1 - out.a.y) - double(out.b.y - out.a.y) * (corner.x + 1 - out.a.x);
    const double s = cornerSide >= 0 ? 1.0 : -1.0;
    auto region = [&](double sign) {
        // With both ends on one pixel there is no line to cut with, so the whole rectangle counts
        // as the corner's side and the other side is empty.
        if (out.a == out.b)
            return sign == s ? gdi::Region::FromRect(r) : gdi::Region();
        const std::vector<Point> poly = clipToSide(rect, out.a, out.b, sign);
        return gdi::Region::FromPolygon(poly.data(), int(poly.size()), gdi::FillMode::Winding);
    };
    // Type 1 is a maximum; any other non-zero type is treated as a minimum, which swaps the two
    // regions.
    const bool maximum = out.type == 1;
    out.allowed = region(maximum ? s : -s);
    out.forbidden = region(maximum ? -s : s);
    return out;
}

void CTimeAboveGraph::HatchWindow(const gdi::Region& region, const CConstraintRecord& c)
{
    gdi::DC& dc = *m_pDC;
    int flag = 0;
    const Colour hatch = CSubDocument::SplitColourWord(c.GetColourWord(1), flag, 27);
    // Keeps the stored pattern within the six hatch styles, 0 to 5, before the cast.
    const int style = std::clamp(int(c.GetHatchPattern()), 0, 5);
    const gdi::Brush brush = gdi::Brush::Hatched(gdi::HatchStyle(style), hatch);
    const gdi::BkMode oldMode = dc.GetBkMode();
    const gdi::Rop2 oldRop = dc.GetROP2();
    const Colour oldBk = dc.GetBkColor();
    int bgFlag = 0;
    const Colour background =
        DrawsInColour() ? CSubDocument::SplitColourWord(c.GetColourWord(2), bgFlag, 28) : kWhite;
    // With the flag set, the hatch and its background are combined with what is already there. On
    // white this operation leaves the brush's own colours, and over earlier fills it mixes with
    // them instead of covering them.
    if (DrawsInColour() && bgFlag != 0) {
        dc.SetBkMode(gdi::BkMode::Opaque);
        dc.SetBkColor(background);
        dc.SetROP2(gdi::Rop2::NotXorPen);
    } else {
        // A transparent hatch paints only its lines, so a background other than white has to be
        // filled in beforehand.
        dc.SetBkMode(gdi::BkMode::Transparent);
        if (DrawsInColour() && (background & 0xFFFFFF) != kWhite)
            dc.FillRgn(region, gdi::Brush(background));
        dc.SetROP2(gdi::Rop2::CopyPen);
    }
    dc.FillRgn(region, brush);
    // The dc is shared with the drawing that follows, so mode, colour and raster operation are put
    // back.
    dc.SetBkMode(oldMode);
    dc.SetBkColor(oldBk);
    dc.SetROP2(oldRop);
}

void CTimeAboveGraph::FrameRegion(const gdi::Region& region)
{
    const bool colour = DrawsInColour();
    // A frame in the fill colour would not show. Without colour there is no fill, so the black
    // frame is always drawn.
    if (colour && m_options.fill == m_options.frame)
        return;
    const int w = m_pDC->IsPrinting() && m_options.thickLinePrint ? LineWidth() : 1;
    m_pDC->FrameRgn(region, gdi::Brush(colour ? m_options.frame : kBlack), w, w);
}

void CTimeAboveGraph::DrawSegment(Point a, Point b, Colour colour, int style, const std::string& label,
                                  Colour labelColour)
{
    gdi::DC& dc = *m_pDC;
    const int width = LineWidth();
    // Smoothing is for one-pixel lines on screen; the line style is used only by the other branch.
    if (!dc.IsPrinting() && width == 1 && m_bSmoothLines) {
        CAntiAliasPainter painter;
        painter.Line(dc, a.x, a.y, b.x, b.y, colour);
    } else {
        StrokeStyledPath(dc, width, style, colour, a.x, a.y, b.x, b.y);
    }
    if (label.empty())
        return;
    dc.SetTextColor(labelColour);
    // Tenths of a degree, counter-clockwise, with y reversed because pixels grow downwards. From
    // (100, 300) to (200, 200) this is atan2(100, 100), 45 degrees, so 450.
    const int angle = int(std::trunc(RadiansToDegrees(std::atan2(double(a.y - b.y), double(b.x - a.x))) * 10));
    gdi::Font font = dc.GetFont();
    font.escapement = angle;
    const gdi::Font old = dc.SelectFont(font);
    // An angle above 900 belongs to a line running up and to the left, where the text would stand
    // on its head, so it is left out.
    if (angle <= 900)
        dc.TextOut(a.x + width / 2, a.y + width / 2, qs("  **" + label));
    dc.SelectFont(old);
}

void CTimeAboveGraph::DrawConstraints()
{
    gdi::DC& dc = *m_pDC;
    // The white ground must come before any region is filled; on paper the sheet itself serves.
    if (!dc.IsPrinting())
        dc.FillSolidRect(m_rectAxes, kWhite);
    CSrcDoc* doc = m_pDoc;
    CProductDocument* paint = doc ? doc->GetProductDocument() : nullptr;
    if (!paint)
        return;
    CSubDocument::PreserveModified keep(*paint);
    const bool colour = DrawsInColour();
    const int count = paint->GetValue(CProductDocument::kConstraintCount);
    // Records, names and windows share one index per constraint, which the loops below depend on.
    std::vector<CConstraintRecord> records(size_t(std::max(0, count)));
    std::vector<std::string> names(records.size());
    std::vector<ConstraintWindow> windows;
    for (size_t i = 0; i < records.size(); ++i) {
        paint->GetConstraint(int(i), records[i], names[i]);
        windows.push_back(BuildConstraintWindow(records[i]));
    }
    auto allowedWindow = [&] {
        // Starting from the full chart means that without any typed constraint everything is
        // allowed; each one then cuts its own part away.
        gdi::Region allowed = gdi::Region::FromRect(m_rectAxes);
        for (const ConstraintWindow& w : windows)
            if (w.type != 0)
                allowed.Combine(allowed, w.allowed, gdi::CombineMode::And);
        return allowed;
    };
    // Method 0 hatches each forbidden region in its constraint's own style, 1 fills the area that
    // all of them allow, and any other value fills the union of the forbidden regions and frames
    // the allowed area.
    switch (m_options.method) {
    case 0:
        for (size_t i = 0; i < windows.size(); ++i)
            if (windows[i].type != 0 && !windows[i].outside)
                HatchWindow(windows[i].forbidden, records[i]);
        break;
    case 1: {
        const gdi::Region allowed = allowedWindow();
        if (colour)
            dc.FillRgn(allowed, gdi::Brush(m_options.fill));
        FrameRegion(allowed);
        break;
    }
    default: {
        gdi::Region forbidden;
        for (const ConstraintWindow& w : windows)
            if (w.type != 0 && !w.outside)
                forbidden.Combine(forbidden, w.forbidden, gdi::CombineMode::Or);
        if (colour)
            dc.FillRgn(forbidden, gdi::Brush(m_options.fill));
        // FrameRegion makes the same test; repeating it here avoids building the combined region
        // for nothing.
        if (!(colour && m_options.fill == m_options.frame))
            FrameRegion(allowedWindow());
        break;
    }
    }

    // A line of constant temperature over the full time range, with its label in the same colour;
    // the text is a string id for the view.
    auto levelLine = [&](int value, Colour c, int text) {
        const qrv::ReadingWord w = qrv::ReadingWord(paint->GetValue(value));
        const double T = toDisplay(qrv::DecodeTemperature(w), m_nTemperatureUnit);
        DrawSegment(ValueToPixel(T, m_dTimeShort * 100), ValueToPixel(T, m_dTimeLong * 100), c, 0,
                    m_pView ? m_pView->LoadString(text) : std::string(), c);
    };
    if (m_options.showMinLine)
        levelLine(CProductDocument::kMinTemperature, qrv::rgb(0, 0, 255), 1063);
    if (m_options.showMaxLine)
        levelLine(CProductDocument::kMaxTemperature, qrv::rgb(255, 0, 0), 1064);
    // The lines come after the fills so that they and their names stay visible on top.
    if (m_options.showConstraint)
        for (size_t i = 0; i < records.size(); ++i) {
            int flag = 0;
            const Colour c = CSubDocument::SplitColourWord(records[i].GetColourWord(0), flag, 26);
            DrawSegment(windows[i].a, windows[i].b, c, records[i].GetLineStyle(), names[i], c);
        }
}

// -------------------------------------------------------------------- axes

void CTimeAboveGraph::DrawAxes()
{
    gdi::DC& dc = *m_pDC;
    const Rect r = m_rectAxes;
    // The height of one text line is the measure for arrow heads, tick lengths and title
    // distances.
    const int h = dc.GetTextExtent(QStringLiteral("X")).cy;
    auto text = [this](int id) { return m_pView ? m_pView->LoadString(id) : std::string(); };
    std::string unit;
    qrv::TemperatureUnitText(unit, m_nTemperatureUnit);
    std::string xTitle = m_bTemperatureOnX ? text(1056) : text(1058);
    const std::string yTitle = m_bTemperatureOnX ? text(1058) : text(1056);
    std::string endText = m_bTemperatureOnX ? unit : text(1057);
    const std::string aboveText = m_bTemperatureOnX ? text(1057) : unit;
    // The unit joins the title in brackets, and clearing the end text stops it from being drawn a
    // second time beside the axis.
    if (dc.IsMetafile()) {
        xTitle += "(" + endText + ")";
        endText.clear();
    }
    dc.SetTextColor(kBlack);
    const gdi::Pen oldPen = dc.SelectPen(gdi::Pen(gdi::PenStyle::Solid, 1, kBlack));
    dc.MoveTo(r.left, r.top);
    dc.LineTo(r.left, r.bottom);
    dc.LineTo(r.right, r.bottom);
    // Fills both arrow heads with one-pixel strokes. For h = 16, i runs from 1 to 7: the upper
    // head widens from 1 pixel each way at 7 above the axis end to 7 pixels each way at 1 above
    // it.
    for (int i = 1; i < h / 2; ++i) {
        dc.MoveTo(r.left - i, r.top + i - h / 2);
        dc.LineTo(r.left + i, r.top + i - h / 2);
        dc.MoveTo(r.right + h / 2 - i, r.bottom - i);
        dc.LineTo(r.right + h / 2 - i, r.bottom + i);
    }

    const unsigned oldAlign = dc.SetTextAlign(gdi::TextAlign::Left | gdi::TextAlign::Top);
    const qrv::Size xs = dc.GetTextExtent(qs(xTitle));
    dc.TextOut((r.left + r.right - xs.cx) / 2, r.bottom + h * 3 / 2, qs(xTitle));
    if (!endText.empty())
        dc.TextOut(r.right + h / 2, r.bottom - h / 2, qs(endText));
    const qrv::Size as = dc.GetTextExtent(qs(aboveText));
    dc.TextOut(r.left - as.cx / 2, r.top - h * 3 / 2, qs(aboveText));
    {
        gdi::Font rotated = dc.GetFont();
        // 900 tenths of a degree turn the text upright, reading from bottom to top. It therefore
        // starts below the middle of the axis by half its length.
        rotated.escapement = 900;
        const gdi::Font old = dc.SelectFont(rotated);
        const qrv::Size ys = dc.GetTextExtent(qs(yTitle));
        // The offset from Layout keeps the title clear of the tick labels; where it is 0, as in
        // export mode, three text heights apply.
        dc.TextOut(r.left - std::max<int>(3 * ys.cy, m_nYTitleOffset), (r.top + r.bottom + ys.cx) / 2, qs(yTitle));
        dc.SelectFont(old);
    }
    {
        gdi::Font big = dc.GetFont();
        // A height of 0 means the default size, so the measured height stands in for it. Doubling
        // keeps the sign, which tells how the height is to be read.
        big.height = 2 * (big.height != 0 ? big.height : -h);
        const gdi::Font old = dc.SelectFont(big);
        const std::string title = text(1058);
        const qrv::Size ts = dc.GetTextExtent(qs(title));
        dc.TextOut((r.left + r.right - ts.cx) / 2, r.top - ts.cy, qs(title));
        dc.SelectFont(old);
    }
    // Both tick methods rely on the pen and the left-top alignment set above, so these are put
    // back only afterwards.
    DrawTimeTicks(h);
    DrawTemperatureTicks(h);
    dc.SetTextAlign(oldAlign);
    dc.SelectPen(oldPen);
}

void CTimeAboveGraph::DrawTimeTicks(int h)
{
    gdi::DC& dc = *m_pDC;
    const Rect r = m_rectAxes;
    const bool timeOnX = !m_bTemperatureOnX;
    const double span = (m_dTimeLong - m_dTimeShort) / 60.0;
    const int widest = dc.GetTextExtent(QString::number(int(m_dTimeLong / 60))).cx;
    // How many labels fit, leaving each twice its width across or one and a half heights upwards.
    // At 600 pixels and 20-pixel labels that is 15; a span of 70 minutes gives a start of 4 and so
    // a step of 5.
    const double room = timeOnX ? r.width() / (2.0 * std::max(1, widest)) : r.height() / (1.5 * std::max(1, h));
    const int step = tickStep(room > 0 ? int(span / room) : 0, span, {1, 5, 10, 20, 50});
    if (step == 0)
        return;
    // The last minute is left out, since the end of the axis carries the arrow head. One minute is
    // 6000 hundredths of a second.
    for (int m = int(m_dTimeShort / 60); m < int(m_dTimeLong / 60); m += step) {
        const QString label = QString::number(m);
        const qrv::Size ts = dc.GetTextExtent(label);
        // With a tick at every minute only each fifth is labelled.
        const bool write = step > 1 || m % 5 == 0;
        if (timeOnX) {
            const int x = ValueToPixel(m_dTempLow, m * 6000.0).x;
            dc.MoveTo(x, r.bottom);
            dc.LineTo(x, r.bottom + ts.cy / 2);
            if (write)
                dc.TextOut(x - ts.cx / 2, r.bottom + ts.cy / 2, label);
        } else {
            const int y = ValueToPixel(m_dTempLow, m * 6000.0).y;
            dc.MoveTo(r.left - h / 2, y);
            dc.LineTo(r.left, y);
            if (write)
                dc.TextOut(r.left - h / 2 - ts.cx, y - ts.cy / 2, label);
        }
    }
}

void CTimeAboveGraph::DrawTemperatureTicks(int h)
{
    gdi::DC& dc = *m_pDC;
    const Rect r = m_rectAxes;
    const bool onX = m_bTemperatureOnX;
    const double span = m_dTempHigh - m_dTempLow;
    const int widest = dc.GetTextExtent(QString::number(int(m_dTempHigh))).cx;
    // The vertical axis allows five text heights per label: 500 pixels with h = 20 give room for
    // 5, so a span of 70 degrees starts at 14 and gets a step of 20.
    const double room = onX ? r.width() / (2.0 * std::max(1, widest)) : r.height() / (5.0 * std::max(1, h));
    const int step = tickStep(room > 0 ? int(span / room) : 0, span, {1, 5, 10, 20, 50, 100, 200, 500});
    if (step == 0)
        return;
    auto pixel = [&](double T) { return onX ? ValueToPixel(T, 0).x : ValueToPixel(T, 0).y; };
    auto inside = [&](int p) { return onX ? p > r.left && p < r.right : p < r.bottom && p > r.top; };
    auto tick = [&](int p, int length) {
        if (onX) {
            dc.MoveTo(p, r.bottom);
            dc.LineTo(p, r.bottom + length);
        } else {
            dc.MoveTo(r.left - length, p);
            dc.LineTo(r.left, p);
        }
    };
    // Rounding towards zero to a multiple of ten can put the first tick below the axis, as 143
    // gives 140. The loop still starts there so that the minor ticks keep their places.
    const int first = int(m_dTempLow / 10) * 10, last = int(m_dTempHigh);
    for (int v = first; v < last; v += step) {
        const QString label = QString::number(v);
        const qrv::Size ts = dc.GetTextExtent(label);
        const int p = pixel(v);
        // Skips a major tick that falls on or before the start of the axis.
        const bool shown = onX ? p > r.left : p < r.bottom;
        if (shown) {
            if (onX) {
                tick(p, ts.cy / 2);
                if (step > 1 || v % 5 == 0)
                    dc.TextOut(p - ts.cx / 2, r.bottom + ts.cy / 2, label);
            } else {
                tick(p, h / 2);
                if (step > 1 || v % 5 == 0)
                    dc.TextOut(r.left - h / 2 - ts.cx, p - ts.cy / 2, label);
            }
        }
        // Minor ticks at every degree up to the next major.
        const int th = ts.cy;
        for (int d = v + 1; d < v + step && d < last; ++d) {
            const int q = pixel(d);
            // Minor ticks are tested on their own, because those after a hidden major tick may
            // already lie on the axis. Every tenth degree gets the longer mark.
            if (inside(q))
                tick(q, d % 10 == 0 ? th / 2 : th / 4);
        }
    }
}

// ------------------------------------------------------------------ curves

void CTimeAboveGraph::DrawCurves()
{
    CProfileDocument* profile = Profile();
    if (!profile || m_tables.empty())
        return;
    gdi::DC& dc = *m_pDC;
    CSubDocument::PreserveModified keep(*profile);
    const bool printing = dc.IsPrinting();
    const int width = LineWidth();
    const bool solid = !printing || qrv::graph::ReadPrintSolidLines() != 0;
    if (printing && dc.Device().monochrome)
        dc.SetROP2(gdi::Rop2::CopyPen);
    const bool smooth = !printing && width == 1 && solid && m_bSmoothLines;
    CProbeDocument* layout = m_pDoc ? m_pDoc->GetProbeDocument() : nullptr;
    const double binWidth = BinWidth();
    std::vector<Point> points(kBins);
    for (int p = 0; p < int(m_tables.size()); ++p) {
        // Without a probe document every probe is drawn, in a colour from the settings.
        if (layout && !layout->IsProbeEnabled(p))
            continue;
        int flag = 0;
        // Sixteen colours are used in turn from setting 4 on, so probe 17 takes setting 5.
        const Colour c = layout ? layout->GetProbeColour(p, flag) : qrv::GetColourSetting(p % 16 + 4);
        // Point j pairs the temperature at the lower end of its bin position with the probe's
        // total time above it, already in the unit ValueToPixel wants.
        for (int j = 0; j < kBins; ++j)
            points[size_t(j)] = ValueToPixel(m_dTempLow + j * binWidth, m_tables[size_t(p)][size_t(j)]);
        m_footprint.AddPolyline(points.data(), kBins);
        if (smooth) {
            CAntiAliasPainter painter;
            painter.Polyline(dc, points.data(), kBins, c);
            continue;
        }
        int32_t pattern[8];
        // Pattern 0 is the solid line; otherwise the probes take patterns 1 to 10 in turn, which
        // tells them apart on paper without colour.
        const int32_t count = CStyledLine::MakePattern(pattern, false, width, solid ? 0 : p % 10 + 1);
        CStyledLine line(&dc, pattern, count);
        // The dashes are collected in a path and stroked in one go, so no line may be drawn to the
        // dc between BeginPath and EndPath other than this curve.
        dc.BeginPath();
        line.MoveTo(points[0]);
        for (int j = 1; j < kBins; ++j)
            line.LineTo(points[size_t(j)]);
        dc.EndPath();
        StrokePathWithPen(c, dc, width, false);
    }
}

// ------------------------------------------------------------ interaction

int CTimeAboveGraph::GetCursorReadout(Point pt, std::string& xText, std::string& yText, std::string&)
{
    const Rect r = m_rectAxes;
    // Outside the axes the texts are left as the caller had them, and the result is still 1. The
    // empty test also protects the divisions below.
    if (pt.x < r.left || pt.x >= r.right || pt.y < r.top || pt.y >= r.bottom || r.isEmpty())
        return 1;
    // Shares of the axis, measured from the left and from the bottom. A quarter of the way along
    // an axis from 140 to 210 reads 157.5.
    const double fx = double(pt.x - r.left) / r.width(), fy = double(r.bottom - pt.y) / r.height();
    auto temperature = [&](double f) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f", m_dTempLow + f * (m_dTempHigh - m_dTempLow));
        return std::string(buf);
    };
    auto duration = [&](double f) {
        std::string text;
        qrv::FormatDuration(text, int(std::lround((m_dTimeShort + f * (m_dTimeLong - m_dTimeShort)) * 100)),
                            m_nDurationStyle);
        return text;
    };
    xText = m_bTemperatureOnX ? temperature(fx) : duration(fx);
    yText = m_bTemperatureOnX ? duration(fy) : temperature(fy);
    return 1;
}

int CTimeAboveGraph::GetPaneText(std::string& text, int index)
{
    text.clear();
    if (index != 0 && index != 1)
        return 0;
    // Pane 0 belongs to the horizontal axis and pane 1 to the vertical one, so swapping the axes
    // swaps which pane shows time.
    const bool time = (index == 0) != (m_bTemperatureOnX != 0);
    if (time) {
        qrv::FormatDurationHint(text, m_nDurationStyle);
        return 0;
    }
    qrv::TemperatureUnitText(text, m_nTemperatureUnit);
    // A non-zero result tells the caller that the unit in this pane can be switched; time panes
    // return 0.
    return m_bUnitSwitchable;
}

int CTimeAboveGraph::OnSetCursor(int, int)
{
    const Rect r = m_rectAxes;
    // The right and bottom edges are excluded, as in GetCursorReadout, so the cross appears
    // exactly where a readout is given.
    if (m_ptMouse.x < r.left || m_ptMouse.x >= r.right || m_ptMouse.y < r.top || m_ptMouse.y >= r.bottom)
        return 0;
    if (m_pView)
        m_pView->SetCursor(kCrossCursor);
    return 1;
}

int CTimeAboveGraph::OnPaneClick(int pane)
{
    const int unitPane = m_bTemperatureOnX ? qrv::graph::PaneXUnit : qrv::graph::PaneTemperatureUnit;
    if (pane == unitPane) {
        // Only the request goes out here, with the other unit as its value; m_nTemperatureUnit
        // itself changes when OnUpdate receives hint 321.
        if (m_bUnitSwitchable && m_pView)
            m_pView->UpdateMainDocumentViews({321, m_nTemperatureUnit == 1 ? 0 : 1});
        return 0;
    }
    // A click on any other pane swaps the axes. The tables are kept, as they do not depend on
    // which axis shows temperature.
    m_bTemperatureOnX = !m_bTemperatureOnX;
    if (m_pView)
        m_pView->UpdateMainDocumentViews(281);
    // OnUpdate ignores hint 281, so this view has to ask for its own redraw.
    InvalidateView();
    return 0;
}

int CTimeAboveGraph::OnUpdate(const void*, const qrv::graph::UpdateHint& hint)
{
    CSrcDoc* doc = m_pView ? m_pView->GetSrcDoc() : nullptr;
    if (!doc)
        return 0;
    switch (hint.id) {
    case 6:
        FreeTables();
        InvalidateView(false);
        return 0;
    case 213:
    case 214:
    case 320:
    case 322:
        InvalidateView();
        return 1;
    case 321: {
        const int unit = int(hint.Number(m_nTemperatureUnit)) == 1 ? 1 : 0;
        // The tables are binned in the display unit, so they are dropped before the unit changes
        // and computed again by the next layout.
        FreeTables();
        if (unit != m_nTemperatureUnit) {
            m_nTemperatureUnit = unit;
            InvalidateView();
        }
        return 1;
    }
    case 196:
        m_options = ReadTimeAboveSettings();
        InvalidateView();
        return 1;
    case 323:
        return 1;
    default:
        // Unlisted hints from 200 up are reported as not handled; lower ones cause a plain redraw.
        if (hint.id >= 200)
            return 0;
        InvalidateView();
        return 1;
    }
}
