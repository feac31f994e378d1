// The 2-D graph's drawing order and the layers behind the curves: zone bands
// with set points and labels, day bands of runs over midnight, the start
// date, the document title and the title lines.
#include "graph/twod/graph2d.h"

#include <QDate>
#include <QLocale>
#include <QString>

#include <algorithm>
#include <cmath>

#include "data/doctypes.h"
#include "data/srcdoc.h"
#include "graph/base/printsettings.h"
#include "graph/records/annotation.h"
#include "platform/gdi/dc.h"

namespace gdi = qrv::gdi;
using qrv::Rect;

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The alternate day band colour.
constexpr qrv::Colour kDayBand = qrv::rgb(0xF5, 0xF5, 0xEB);

// Selects an 8-point "Arial" font for the DC and returns the previous one.
gdi::Font SelectSmallFont(gdi::DC& dc) { return dc.SelectFont(dc.PointFont(80)); }

// An automation date (days since 30 December 1899) as a calendar date.
QDate automationDay(double date)
{
    // The floor drops the time of day: 2.75 becomes day 2, which is 1 January 1900. Negative
    // values go down to the earlier day as well, so -0.25 gives 29 December 1899.
    return QDate(1899, 12, 30).addDays(int64_t(std::floor(date)));
}

}  // namespace

// Paints back to front: zones or day bands, title, curves, key, markers. The order matters because
// the zone fill covers the whole plot height and would hide whatever was drawn before it.
void C2DGraph::Draw(gdi::DC* dc, CSrcDoc* doc, int flag)
{
    CGraph::Draw(dc, doc, flag);
    if (!dc)
        return;
    // Saved before the first change to the DC, so that the single RestoreDC at the end undoes
    // clip, font and pen changes. A result of 0 means the save failed, and nothing more is drawn.
    const int saved = dc->SaveDC();
    if (saved == 0)
        return;
    Layout(dc, nullptr, nullptr, 1);
    const Rect& a = m_rectAxes;
    if (a.top < a.bottom && a.left < a.right) {
        const gdi::Font oldFont = SelectSmallFont(*dc);
        // The title and the date labels lie above the plot, so no clip may be active while they
        // are drawn.
        dc->SelectClipRgn(nullptr);
        // The printed key goes where the curves leave room.
        const Rect plot = m_plot.GetPixelRect(m_nAxis);
        // The footprint has to be reset before DrawCurveLayer and read after it. An empty
        // rectangle stands for a drawing that keeps none.
        if (KeepsFootprint())
            m_footprint.Reset(plot);
        else
            m_footprint.Reset({});
        // Export mode loses the set points too, although the first argument stays true: DrawZones
        // draws them only when labels are also on.
        DrawZones(true, !m_bExportMode);
        DrawTitle();
        DrawCurveLayer();
        if (dc->IsPrinting() && flag)
            DrawKey(plot);
        // DrawCurveLayer can return with the clip still set to the plot; it is lifted here before
        // the markers are drawn.
        dc->SelectClipRgn(nullptr);
        DrawMarkers(dc, doc);
        // The time cursor is part of the overlay (DrawOverlay), not of the
        // retained image.
        dc->SelectFont(oldFont);
    }
    dc->RestoreDC(saved);
}

// Draws the parts that change with the mouse or the time cursor onto a DC of the caller's choice.
// The helpers draw through m_pDC, so it points to that DC for the duration and is put back at the
// end.
void C2DGraph::DrawOverlay(gdi::DC& dc)
{
    gdi::DC* const previous = m_pDC;
    m_pDC = &dc;
    // DrawZoneLabel takes its document from this member rather than as an argument, so it must be
    // set before the highlight is drawn. Unlike m_pDC, it keeps the new value afterwards.
    if (!m_pDoc)
        m_pDoc = ViewDocument();
    const int saved = dc.SaveDC();
    if (m_pTextFont)
        dc.SelectFont(*m_pTextFont);
    Layout(&dc, nullptr, nullptr, 1);
    // Zones count from 1 here; 0 or less means that no zone is highlighted.
    if (m_nHighlightZone > 0)
        HighlightZoneHeader(dc, m_nHighlightZone);
    if (m_bTimeCursor)
        DrawTimeCursor(&dc, 1);
    if (m_bDragMoved && m_nDragMode == 1)
        DrawRubberBand(dc);
    else if (m_bDragMoved && m_nDragMode == 3)
        DrawLabelLeader(dc);
    dc.RestoreDC(saved);
    m_pDC = previous;
}

// The first document kind found decides the picture. Reference curves and tolerance bands go on
// top of the axes, while a profile has its computed curves and overlays beneath them and its own
// curves above.
void C2DGraph::DrawCurveLayer()
{
    CSrcDoc* doc = m_pDoc;
    if (!doc)
        return;
    if (CTarvelCurveDocument* curve = doc->GetTarvelCurveDocument()) {
        DrawAxes(ShowsGrid());
        ClipToPlot();
        DrawReferenceCurve(curve, 0);
    } else if (CToleranceBandDocument* band = doc->GetToleranceBandDocument()) {
        DrawAxes(ShowsGrid());
        ClipToPlot();
        DrawToleranceBand(band, 0);
    } else if (CProfileDocument* profile = doc->GetProfileDocument()) {
        ClipToPlot();
        DrawComputedCurves();
        DrawOverlays();
        // Events and axes are drawn without the clip, since axes reach outside the plot; it is set
        // again before the shading and the profile's curves.
        m_pDC->SelectClipRgn(nullptr);
        DrawEvents();
        DrawAxes(ShowsGrid());
        DrawLoggerLimits();
        ClipToPlot();
        if (m_bDewPointMode)
            DrawDeltaTShading(profile);
        DrawProfileCurves(profile, 0);
    } else {
        DrawAxes(ShowsGrid());
    }
}


// --------------------------------------------------------------------- zones

bool C2DGraph::ZoneColumns(double a, double b, int& left, int& right) const
{
    // Cuts the time span a to b down to the visible range before converting it to pixels. With 0
    // to 300 visible, a zone from 240 to 360 yields the columns of 240 and 300. A span that only
    // touches an edge still counts as visible; on false, left and right are left unchanged.
    const double xs = m_plot.GetXStart(), xe = m_plot.GetXEnd();
    if (b < xs || a > xe)
        return false;
    left = m_plot.XValueToPixel(float(std::max(a, xs)));
    right = m_plot.XValueToPixel(float(std::min(b, xe)));
    return true;
}

// Draws one horizontal line per set point in the pen the caller has selected. The zone counts from
// 0.
void C2DGraph::DrawZoneSetPoints(int zone, int left, int right)
{
    CSrcDoc* doc = m_pDoc;
    COvenDocument* oven = doc ? doc->GetOvenDocument() : nullptr;
    COvenSetupDocument* setup = doc ? doc->GetOvenSetupDocument() : nullptr;
    if (!oven || !setup)
        return;
    const double top = m_plot.GetTop(m_nAxis), bottom = m_plot.GetBottom(m_nAxis);
    for (int j = 0; j < oven->GetControlsPerZone(); ++j) {
        int32_t value = 0;
        // Control types are asked for by a number from 1, settings by an index from 0. Controls of
        // a type other than 0, or without an effective setting, get no line.
        if (oven->GetControlType(j + 1) != 0 || !setup->GetEffectiveControlSetting(zone, j, value))
            continue;
        const double t = qrv::DecodeTemperature(qrv::ReadingWord(value));
        // A set point off the scale is left out rather than moved to the edge, where it would read
        // as a real temperature.
        if (t < bottom || t > top)
            continue;
        const int y = m_plot.YValueToPixel(float(t), m_nAxis);
        // Starting one pixel in keeps the zone's border line intact.
        m_pDC->MoveTo(left + 1, y);
        m_pDC->LineTo(right, y);
    }
}

void C2DGraph::DrawZoneLabel(int zone, int left, int right, int top)
{
    COvenDocument* oven = m_pDoc ? m_pDoc->GetOvenDocument() : nullptr;
    if (!oven)
        return;
    // A label keeps two blanks clear of the next zone's line, so that the
    // labels of narrow zones never run into each other.
    const int gap = m_pDC->GetTextExtent(QStringLiteral("  ")).cx;
    // Tries the label styles from 3 down to 0 and draws the first that fits. With a gap of 6 in a
    // zone 60 pixels wide, a text of 53 fits and one of 54 does not. If none fits, the zone stays
    // without a label.
    for (int style : {3, 2, 1, 0}) {
        std::string label;
        if (!oven->GetZoneLabel(zone + 1, label, style) || label.empty())
            continue;
        const QString text = qs(label);
        if (m_pDC->GetTextExtent(text).cx + gap < right - left) {
            m_pDC->TextOut(left, top, text);
            return;
        }
    }
}

void C2DGraph::DrawZoneLabelIn(int zone, int left, int right, int top, qrv::Colour colour)
{
    // Transparent mode lets the zone's fill show behind the letters.
    const gdi::BkMode oldMode = m_pDC->SetBkMode(gdi::BkMode::Transparent);
    const qrv::Colour oldText = m_pDC->SetTextColor(colour);
    DrawZoneLabel(zone, left, right, top);
    m_pDC->SetTextColor(oldText);
    m_pDC->SetBkMode(oldMode);
}

void C2DGraph::DrawZones(bool setPoints, bool labels)
{
    CSrcDoc* doc = m_pDoc;
    if (!doc)
        return;
    gdi::DC& dc = *m_pDC;
    CProfileDocument* profile = doc->GetProfileDocument();
    COvenDocument* oven = doc->GetOvenDocument();
    const double v = ZoneLineSpeed();
    const Rect px = m_plot.GetPixelRect(m_nAxis);
    // A line speed of 0 or below puts no zone anywhere: drawn as without an oven.
    if (oven && v > 0) {
        CSubDocument::PreserveModified keep(*oven);
        const int Z = std::max(0, oven->GetZoneCount());
        const gdi::BkMode oldMode = dc.SetBkMode(gdi::BkMode::Transparent);
        // On a printer the fill depends on the colour setting; border lines and labels are drawn
        // either way.
        const bool fill = !dc.IsPrinting() || qrv::graph::ReadPrintInColor() != 0;
        double t = 0;
        // The extra pass, i equal to Z, covers the stretch from the end of the last zone to the
        // right edge of the plot.
        for (int i = 0; i <= Z; ++i) {
            const double start = t;
            double end;
            if (i < Z) {
                // Length over speed per hour, times 3600, gives seconds: a length of 500 at speed
                // 1000 takes 1800 s. The running time moves on before the visibility test, so
                // zones scrolled out of view still push the later ones along.
                end = t + double(oven->GetZoneLength(i + 1)) * 3600 / v;
                t = end;
            } else {
                end = m_plot.GetXEnd();
            }
            int left = 0, right = 0;
            if (!ZoneColumns(start, end, left, right))
                continue;
            int flag = 0;
            if (fill)
                dc.FillSolidRect(Rect{left, px.top, right, px.bottom}, oven->GetZoneColour(i + 1, flag));
            const gdi::Pen oldPen = dc.SelectPen(gdi::Pen(gdi::PenStyle::Solid, 0, 0));
            dc.MoveTo(left, px.top);
            dc.LineTo(left, px.bottom);
            if (setPoints || labels) {
                const qrv::Colour second = oven->GetZoneColour2(i + 1, flag);
                // Set points and label share the zone's second colour. oldPen still holds the pen
                // from before the border line, so one restore undoes both selections.
                dc.SelectPen(gdi::Pen(gdi::PenStyle::Solid, 1, second));
                // The stretch after the last zone has no controls, but may have a label.
                if (i < Z && setPoints && labels)
                    DrawZoneSetPoints(i, left, right);
                if (labels)
                    DrawZoneLabelIn(i, left, right, px.top, second);
            }
            dc.SelectPen(oldPen);
        }
        dc.SetBkMode(oldMode);
        DrawStartDate(profile);
    } else {
        if (!dc.IsPrinting())
            dc.FillSolidRect(px, qrv::rgb(255, 255, 255));
        if (!m_bExportMode)
            DrawDayBands(profile);
    }
    // Comes after the fills of either branch, which would otherwise cover it.
    DrawDocumentTitle(dc, doc->GetDocumentType(), px);
}

void C2DGraph::DrawDayBands(CProfileDocument* profile)
{
    if (!profile)
        return;
    CSubDocument::PreserveModified keep(*profile);
    const int span = profile->GetRunDaySpan();
    // A run within one day needs no bands, just its date.
    if (span < 1) {
        DrawStartDate(profile);
        return;
    }
    gdi::DC& dc = *m_pDC;
    const Rect px = m_plot.GetPixelRect(m_nAxis);
    double date0 = 0;
    GetSampleDateTime(0, date0, false);
    const double M0 = std::floor(date0);
    // The graph counts seconds from the oven start, the run's clock from its
    // first sample.
    const double ovenStart = double(profile->GetOvenStartSample()) * profile->GetSampleInterval() / 1000.0;
    // Converts midnight before the first sample to graph time. For a run begun at 22:00 whose oven
    // start is 120 s in, this is -79320, and the next midnight falls at 7080.
    double p = profile->GetSecondsSinceStart(M0) - ovenStart;
    const gdi::BkMode oldMode = dc.SetBkMode(gdi::BkMode::Transparent);
    const QLocale locale;
    // A span of 1 tries three days, one beyond the two the run touches, so that a plot reaching
    // past the run's end is still banded. Days outside the plot are skipped below.
    for (int r = 1; r <= span + 2; ++r) {
        const double D = M0 + (r - 1);
        const double e = profile->GetSecondsSinceStart(M0 + r) - ovenStart;
        Rect band{m_plot.XValueToPixel(float(p)), px.top, m_plot.XValueToPixel(float(e)), px.bottom};
        if (band.right >= px.left && band.left <= px.right) {
            band.left = std::max(band.left, px.left);
            band.right = std::min(band.right, px.right);
            // Even days get the alternate colour; the first day keeps the background.
            if (r % 2 == 0)
                dc.FillSolidRect(band, kDayBand);
            QString label = locale.toString(automationDay(D), QLocale::LongFormat);
            if (r == 1)
                label = QStringLiteral("  ") + label;
            // The short form is not measured again; NoClip lets it run past a very narrow band.
            if (dc.GetTextExtent(label).cx > band.width())
                label = locale.toString(automationDay(D), QLocale::ShortFormat);
            // Above the plot, clear of what lies in it.
            Rect text = band;
            text.top -= dc.GetTextExtent(label).cy;
            dc.DrawText(label, text, gdi::DT::SingleLine | gdi::DT::NoPrefix | gdi::DT::NoClip);
        }
        // Also done for skipped days, because each band begins where the one before it ended.
        p = e;
    }
    dc.SetBkMode(oldMode);
}

void C2DGraph::DrawStartDate(CProfileDocument* profile)
{
    if (!profile)
        return;
    gdi::DC& dc = *m_pDC;
    const Rect px = m_plot.GetPixelRect(m_nAxis);
    double date = 0;
    GetSampleDateTime(0, date, false);
    const QString label = QStringLiteral("  ") + QLocale().toString(automationDay(date), QLocale::LongFormat);
    // Above the plot, clear of the zones' labels at its top.
    Rect r{px.left, px.top - dc.GetTextExtent(label).cy, px.right, px.bottom};
    const gdi::BkMode oldMode = dc.SetBkMode(gdi::BkMode::Transparent);
    dc.DrawText(label, r, gdi::DT::SingleLine | gdi::DT::NoPrefix | gdi::DT::NoClip);
    dc.SetBkMode(oldMode);
}

// --------------------------------------------------------------------- title

void C2DGraph::DrawTitle()
{
    if (m_bExportMode)
        return;
    std::string title;
    GetTitleText(0, title);
    // Without a title the smaller lines are dropped as well.
    if (title.empty())
        return;
    gdi::DC& dc = *m_pDC;
    std::string lines[2];
    GetTitleText(4, lines[0]);
    lines[1] = " ";
    // Measured while the small font is still selected; the blank second line serves to give the
    // line height.
    const int hb = dc.GetTextExtent(qs(lines[1])).cy;

    gdi::Font big = dc.GetFont();
    // Doubling keeps the sign, and with it the meaning of the height. A height of 0 asks for a
    // default size and would stay 0, so the size is then taken from the current font's metrics.
    big.height *= 2;
    if (big.height == 0)
        big.height = -2 * dc.GetTextMetrics().height;
    big.escapement = 0;
    const gdi::Font oldFont = dc.SelectFont(big);
    const QString text = qs(title);
    const qrv::Size ts = dc.GetTextExtent(text);
    const gdi::BkMode oldMode = dc.SetBkMode(gdi::BkMode::Transparent);
    const Rect& a = m_rectAxes;
    // Centred over the axes; a title wider than they are sticks out equally on both sides.
    dc.TextOut(a.left + (a.width() - ts.cx) / 2, a.top - 5 * ts.cy / 4 - hb, text);
    dc.SelectFont(oldFont);

    const qrv::Colour oldText = dc.SetTextColor(qrv::rgb(0x7F, 0x7F, 0x7F));
    for (int i = 0; i < 2; ++i) {
        // The two lines stack directly above the axes: with a top of 200 and a line height of 16
        // they take 168 to 184 and 184 to 200.
        Rect r{a.left + a.width() / 50, a.top + hb * i - 2 * hb, a.right, a.top + hb * (i - 1)};
        dc.DrawText(qs(lines[i]), r,
                    gdi::DT::SingleLine | gdi::DT::VCenter | gdi::DT::ExpandTabs | gdi::DT::EndEllipsis |
                        gdi::DT::NoPrefix);
    }
    dc.SetTextColor(oldText);
    dc.SetBkMode(oldMode);
}

// ------------------------------------------------------------ partial redraws

bool C2DGraph::HighlightZoneHeader(gdi::DC& dc, int n)
{
    // Repaints just the label strip at the top of zone n, counted from 1. The result is true even
    // when there is nothing to draw.
    CSrcDoc* doc = m_pDoc ? m_pDoc : ViewDocument();
    COvenDocument* oven = doc ? doc->GetOvenDocument() : nullptr;
    const double v = ZoneLineSpeed();
    if (!oven || v <= 0 || n < 1)
        return true;
    CSubDocument::PreserveModified keep(*oven);
    gdi::DC* const previous = m_pDC;
    m_pDC = &dc;
    // The sum is the length ahead of zone n. With zones of 500 and a speed of 1000, zone 2 runs
    // from 1800 to 3600 s.
    const double sum = double(oven->GetZoneLengthSum(n));
    double a = sum * 3600 / v;
    double b = (sum + oven->GetZoneLength(n)) * 3600 / v;
    const double xs = m_plot.GetXStart(), xe = m_plot.GetXEnd();
    if (!(b < xs || a > xe)) {
        const gdi::Font oldFont = SelectSmallFont(dc);
        a = std::max(a, xs);
        // A number past the last zone means the stretch after the oven, which ends at the plot's
        // right edge.
        if (b > xe || oven->GetZoneCount() < n)
            b = xe;
        const Rect px = m_plot.GetPixelRect(m_nAxis);
        std::string label3;
        oven->GetZoneLabel(n, label3, 3);
        // A blank stands in for a missing label, so that the strip keeps a text line's height.
        const int h = dc.GetTextExtent(qs(label3.empty() ? std::string(" ") : label3)).cy;
        const Rect strip{m_plot.XValueToPixel(float(a)), px.top, m_plot.XValueToPixel(float(b)), px.top + h};
        int flag = 0;
        dc.FillSolidRect(strip, oven->GetZoneColour(n, flag));
        const gdi::Pen oldPen = dc.SelectPen(gdi::Pen(gdi::PenStyle::Solid, 0, 0));
        // The fill has covered this part of the border line, so it is drawn again.
        dc.MoveTo(strip.left, strip.top);
        dc.LineTo(strip.left, strip.bottom);
        dc.SelectPen(oldPen);
        DrawZoneLabelIn(n - 1, strip.left, strip.right, strip.top, oven->GetZoneColour2(n, flag));
        dc.SelectFont(oldFont);
    }
    m_pDC = previous;
    return true;
}

// Repaints one zone over the full plot height, with i counted from 0. Both m_pDC and m_pDoc are
// swapped for the helpers and put back at the end.
bool C2DGraph::RedrawZone(gdi::DC& dc, int i)
{
    CSrcDoc* doc = m_pDoc ? m_pDoc : ViewDocument();
    COvenDocument* oven = doc ? doc->GetOvenDocument() : nullptr;
    const double v = ZoneLineSpeed();
    if (!oven || v <= 0 || i < 0)
        return true;
    CSubDocument::PreserveModified keep(*oven);
    gdi::DC* const previous = m_pDC;
    CSrcDoc* const previousDoc = m_pDoc;
    m_pDC = &dc;
    m_pDoc = doc;
    const double sum = double(oven->GetZoneLengthSum(i + 1));
    const double a = sum * 3600 / v, b = (sum + oven->GetZoneLength(i + 1)) * 3600 / v;
    int left = 0, right = 0;
    if (ZoneColumns(a, b, left, right)) {
        const Rect px = m_plot.GetPixelRect(m_nAxis);
        int flag = 0;
        // Starts one pixel in, so the border line survives and needs no redrawing.
        dc.FillSolidRect(Rect{left + 1, px.top, right, px.bottom}, oven->GetZoneColour(i + 1, flag));
        const qrv::Colour second = oven->GetZoneColour2(i + 1, flag);
        const gdi::Pen oldPen = dc.SelectPen(gdi::Pen(gdi::PenStyle::Solid, 1, second));
        if (i < oven->GetZoneCount())
            DrawZoneSetPoints(i, left, right);
        const gdi::Font oldFont = SelectSmallFont(dc);
        DrawZoneLabelIn(i, left, right, px.top, second);
        dc.SelectFont(oldFont);
        dc.SelectPen(oldPen);
        // The fill has wiped the column from top to bottom, so the document title and the markers
        // are drawn over it again.
        DrawDocumentTitle(dc, doc->GetDocumentType(), px);
        DrawMarkers(&dc, doc);
    }
    m_pDC = previous;
    m_pDoc = previousDoc;
    return true;
}
