// What a profile carries about its run, drawn over the curves of the 2-D
// graph: graph markers with their labels (and the hit tests of the mouse),
// events, the logger's alarm limits and the Delta-T limit.
#include "graph/twod/graph2d.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "data/doctypes.h"
#include "data/readingword.h"
#include "data/resultcolumnstyle.h"
#include "data/srcdoc.h"
#include "graph/base/printsettings.h"
#include "graph/drawing/antialiaspainter.h"
#include "graph/drawing/styledline.h"
#include "platform/gdi/dc.h"
#include "settings/settings.h"
#include "settings/units.h"

namespace gdi = qrv::gdi;
using qrv::Point;
using qrv::Rect;

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

void replaceAll(std::string& text, const std::string& what, const std::string& with)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

bool contains(const int32_t r[4], Point pt) { return r[0] <= pt.x && pt.x < r[2] && r[1] <= pt.y && pt.y < r[3]; }

// The first marker of the profile whose rectangle `which` holds the point.
qrv::CGraphMarker* hitRect(CProfileDocument* profile, Point pt, int32_t (qrv::CGraphMarker::*which)[4])
{
    if (!profile)
        return nullptr;
    for (qrv::CGraphMarker& m : profile->GetMarkers())
        if (contains(m.*which, pt))
            return &m;
    return nullptr;
}

void keepRect(int32_t out[4], const Rect& r)
{
    out[0] = r.left;
    out[1] = r.top;
    out[2] = r.right;
    out[3] = r.bottom;
}

}  // namespace

// ---------------------------------------------------------------------- markers

void C2DGraph::DrawMarkers(gdi::DC* dc, CSrcDoc* doc) { DrawMarkersOfKey(dc, doc, GetMarkerKey()); }

void C2DGraph::DrawMarkersOfKey(gdi::DC* dc, CSrcDoc* doc, int key)
{
    CProfileDocument* profile = doc ? doc->GetProfileDocument() : nullptr;
    if (!dc || !profile || m_bExportMode)
        return;
    MeasureUnits(*dc);
    const int a = std::max(1, dc->GetDeviceCaps(gdi::Cap::LogPixelsX) / 25);
    const int b = std::max(1, dc->GetDeviceCaps(gdi::Cap::LogPixelsY) / 25);
    const bool printing = dc->IsPrinting();
    const double speed = m_plot.GetLineSpeed();
    CAntiAliasPainter smooth;
    for (qrv::CGraphMarker& M : profile->GetMarkers()) {
        if (M.m_Axis != key)
            continue;
        const int w = int(std::trunc(double(M.m_Size) * a));
        const int h = int(std::trunc(double(M.m_Size) * b));
        const Point pt{m_plot.XValueToPixel(float(M.m_X)), m_plot.YValueToPixel(float(M.m_Y), m_nAxis)};
        if (!m_plot.PtInPlot(pt, m_nAxis))
            continue;
        const Rect symbol{pt.x - w / 2, pt.y - h / 2, pt.x - w / 2 + w, pt.y - h / 2 + h};
        keepRect(M.m_MarkerRect, symbol);

        std::string xText;
        if (m_nAxisMode == 1)
            qrv::FormatLength(xText, int(std::trunc(speed * M.m_X / 3600)), m_nDistanceUnit, m_nDistancePrecision);
        else
            FormatTime(int32_t(M.m_X * 100), 0, xText);
        char yText[64];
        std::snprintf(yText, sizeof yText, "%.1f", double(ToDisplayTemperature(float(M.m_Y), m_nAxis)));
        std::string label = M.m_Label;
        replaceAll(label, "$x", xText);
        replaceAll(label, "$y", yText);

        Rect lr{0, 0, 0, 0};
        dc->DrawText(qs(label), lr, gdi::DT::CalcRect | gdi::DT::NoPrefix | gdi::DT::ExpandTabs);
        const int lw = lr.width(), lh = lr.height();
        lr.left = symbol.left + symbol.width() / 2 - lw / 2;
        lr.right = lr.left + lw;
        lr.bottom = symbol.top;
        lr.top = lr.bottom - lh;
        if (M.m_LabelMoved > 0) {
            const int dx = int(std::trunc(double(M.m_LabelOffsetX) * a));
            const int dy = int(std::trunc(double(M.m_LabelOffsetY) * b));
            lr = {lr.left + dx, lr.top + dy, lr.right + dx, lr.bottom + dy};
        }
        if (M.m_LabelBackColour != -1)
            dc->FillSolidRect(lr, qrv::Colour(M.m_LabelBackColour));
        if (M.m_LabelFrameColour != -1)
            dc->FrameRect(lr, gdi::Brush(qrv::Colour(M.m_LabelFrameColour)));
        keepRect(M.m_LabelRect, lr);

        const gdi::BkMode oldBk = dc->SetBkMode(gdi::BkMode::Transparent);
        const qrv::Colour oldText = dc->SetTextColor(qrv::Colour(M.m_LabelTextColour));
        Rect drawn = lr;
        dc->DrawText(qs(label), drawn, gdi::DT::Center | gdi::DT::NoPrefix | gdi::DT::ExpandTabs | gdi::DT::NoClip);
        dc->SetTextColor(oldText);
        dc->SetBkMode(oldBk);

        const gdi::Pen oldPen =
            dc->SelectPen(gdi::Pen(gdi::PenStyle::Solid, M.m_LineWidth, qrv::Colour(M.m_LineColour)));
        const gdi::Brush oldBrush = dc->SelectBrush(gdi::Brush(qrv::Colour(M.m_FillColour)));
        if (M.m_LabelMoved > 0) {
            const int cx = (symbol.left + symbol.right) / 2, cy = (symbol.top + symbol.bottom) / 2;
            int ex = lr.left, ey = lr.top;
            if (lr.right < symbol.left)
                ex = lr.right;
            else if (lr.left < symbol.left)
                ex = (lr.left + lr.right) / 2;
            if (lr.bottom < symbol.top)
                ey = lr.bottom;
            else if (lr.top < symbol.top)
                ey = (lr.top + lr.bottom) / 2;
            if (printing) {
                dc->MoveTo(ex, ey);
                dc->LineTo(cx, cy);
            } else {
                smooth.Line(*dc, ex, ey, cx, cy, qrv::Colour(M.m_LineColour));
            }
        }
        dc->Ellipse(symbol);
        if (!printing)
            smooth.Ellipse(*dc, symbol.left, symbol.top, symbol.right - 1, symbol.bottom - 1,
                           qrv::Colour(M.m_LineColour));
        dc->SelectBrush(oldBrush);
        dc->SelectPen(oldPen);
    }
}

qrv::CGraphMarker* C2DGraph::HitMarker(Point pt) const { return hitRect(ViewProfile(), pt, &qrv::CGraphMarker::m_MarkerRect); }

qrv::CGraphMarker* C2DGraph::HitMarkerLabel(Point pt) const
{
    return hitRect(ViewProfile(), pt, &qrv::CGraphMarker::m_LabelRect);
}

// ----------------------------------------------------------------------- events

void C2DGraph::DrawEvents()
{
    gdi::DC* dc = m_pDC;
    CProfileDocument* profile = m_pDoc ? m_pDoc->GetProfileDocument() : nullptr;
    if (!dc || !profile || !m_bShowEvents)
        return;
    if (dc->IsPrinting() && !qrv::graph::ReadPrintIncludeEvents())
        return;
    CSubDocument::PreserveModified keep(*profile);
    const bool mono = dc->IsPrinting() && !DrawsInColour();
    auto classColour = [&](int cls) {
        if (cls == 1)
            return mono ? qrv::rgb(0, 0, 0) : qrv::rgb(255, 0, 0);
        if (cls == 0)
            return mono ? qrv::rgb(0, 0, 0) : qrv::rgb(0xC0, 0x7F, 0x7F);
        return qrv::rgb(0x7F, 0xC0, 0x7F);
    };
    const int h = dc->GetTextExtent(QStringLiteral("X")).cy;
    const Rect px = m_plot.GetPixelRect(m_nAxis);
    CProbeDocument* layout = profile->GetProbeDocument();
    const gdi::Pen oldPen = dc->SelectPen(dc->GetPen());
    const qrv::Colour oldText = dc->GetTextColor();
    for (const qrv::CGraphEvents& E : profile->GetEvents()) {
        const Point pt{m_plot.XValueToPixel(float(E.m_Start)), px.bottom - 2};
        if (layout && !layout->IsProbeEnabled(E.m_Probe))
            continue;
        if (!m_plot.PtInPlot(pt, m_nAxis))
            continue;
        const qrv::Colour colour = classColour(E.m_ColourClass);
        dc->SelectPen(gdi::Pen(gdi::PenStyle::Solid, 1, colour));
        if (m_bExportMode)
            continue;
        bool labelled = false;
        if (E.m_ShowLabel) {
            dc->SetTextColor(colour);
            DrawEventLabel(pt, &E);
            labelled = true;
        }
        if (E.m_ShowMark == 1) {
            for (int r = 0; r < h / 2; ++r) {
                dc->MoveTo(pt.x - r - 1, pt.y + r);
                dc->LineTo(pt.x + r, pt.y + r);
            }
        }
        if (E.m_PenWidth > 0 && E.m_PenStyle >= 0) {
            dc->SelectPen(gdi::Pen(gdi::PenStyle(std::min(E.m_PenStyle, 4)), E.m_PenWidth, colour));
            dc->MoveTo(pt.x, px.bottom);
            dc->LineTo(pt.x, labelled ? px.top + h : px.top);
        }
    }
    dc->SetTextColor(oldText);
    dc->SelectPen(oldPen);
}

bool C2DGraph::DrawEventLabel(Point pt, const void* event)
{
    const auto* e = static_cast<const qrv::CGraphEvents*>(event);
    if (!m_pDC || !e)
        return false;
    const gdi::BkMode oldBk = m_pDC->SetBkMode(gdi::BkMode::Transparent);
    m_pDC->TextOut(pt.x, m_plot.GetPixelRect(m_nAxis).top, qs(e->m_Text));
    m_pDC->SetBkMode(oldBk);
    return false;
}

// ----------------------------------------------------------------------- limits

double C2DGraph::GetReadingValue(uint32_t word)
{
    switch (qrv::ReadingKind(word)) {
    case qrv::kReadingKindTemperature:
        return qrv::DecodeTemperature(word);
    case 3:
        return qrv::DecodeHumidity(word);
    default:
        return 0;
    }
}

void C2DGraph::DrawLoggerLimits()
{
    CProfileDocument* P = m_pDoc ? m_pDoc->GetProfileDocument() : nullptr;
    if (!P || !m_pDC || !P->HasLoggerLimits())
        return;
    CSubDocument::PreserveModified keep(*P);
    CProbeDocument* layout = P->GetProbeDocument();
    if (P->GetInfo(ZLM_HIDE_DELTA_T_LINE) == 0) {
        qrv::CLoggerLimit record;
        record.m_PenStyle = 1;
        record.m_PenWidth = 1;
        std::string label = "Delta T\xC2\xB0";
        qrv::Colour colour = qrv::rgb(0, 0, 0);
        if (layout) {
            const int probe = P->GetDeltaTProbe();
            std::string name;
            if (probe >= 0 && P->GetProbeName(probe, name))
                label = name;
            int flag = 0;
            if (probe >= 0)
                colour = layout->GetProbeColour(probe, flag);
        }
        DrawLimitLine(uint32_t(P->GetInfo(ZLM_DELTA_T_LIMIT)), colour, record, label);
    }
    for (const qrv::CLoggerLimit& L : P->GetLoggerLimits()) {
        if (!L.m_Enabled || !L.m_ShowOnGraph || IsProbeHidden(L.m_Probe))
            continue;
        qrv::Colour colour = qrv::GetColourSetting(((L.m_Probe % 16) + 16) % 16 + 4);
        std::string name;
        if (layout) {
            int flag = 0;
            colour = layout->GetProbeColour(L.m_Probe, flag);
            P->GetProbeName(L.m_Probe, name);
        }
        DrawLimitLine(L.m_Low, colour, L, "Lo " + name);
        DrawLimitLine(L.m_High, colour, L, "Hi " + name);
    }
}

void C2DGraph::DrawLimitLine(uint32_t word, qrv::Colour colour, const qrv::CLoggerLimit& limit,
                             const std::string& label)
{
    gdi::DC& dc = *m_pDC;
    const int k = int(qrv::ReadingKind(word));
    const double v = GetReadingValue(word);
    const Rect px = m_plot.GetPixelRect(k);
    const Point pt{px.left, m_plot.YValueToPixel(float(v), k)};
    if (!m_plot.PtInPlot(pt, k))
        return;
    int32_t pattern[8] = {};
    const int32_t n = CStyledLine::MakePattern(pattern, false, limit.m_PenWidth, limit.m_PenStyle);
    dc.BeginPath();
    {
        CStyledLine line(&dc, pattern, n);
        line.MoveTo(px.left, pt.y);
        line.LineTo(px.right, pt.y);
    }
    dc.EndPath();
    StrokePathWithPen(colour, dc, limit.m_PenWidth + 1, false);
    Rect r{px.left, px.top, px.right, pt.y};
    const gdi::BkMode oldBk = dc.SetBkMode(gdi::BkMode::Transparent);
    const qrv::Colour oldText = dc.SetTextColor(colour);
    dc.DrawText(qs(label), r,
                gdi::DT::SingleLine | gdi::DT::Bottom | (k == m_nSecondAxis ? gdi::DT::Right : gdi::DT::Left));
    dc.SetTextColor(oldText);
    dc.SetBkMode(oldBk);
}

void C2DGraph::DrawResultMarkup(CProfileDocument* P, int table)
{
    if (!P)
        return;
    if (m_pDC) {
        gdi::DC& dc = *m_pDC;
        CSubDocument::PreserveModified keep(*P);
        const bool mono = dc.IsPrinting() && !DrawsInColour();
        const int width = GetGridLineWidth(true);
        const gdi::Pen oldPen = dc.GetPen();
        const qrv::Colour oldText = dc.GetTextColor();
        const gdi::BkMode oldMode = dc.SetBkMode(gdi::BkMode::Transparent);
        // A level parameter that is no temperature reading (not set, an error
        // word, a probe's own maximum) draws no line.
        const auto level = [&](const CResultColumn& column, int i, double& T) {
            if (column.GetParameterSource(i) == CResultColumn::kSourceProbeMaximum)
                return false;
            const qrv::ReadingWord w = qrv::ReadingWord(P->GetResultColumnParameter(column, i, -1));
            if (!qrv::IsValidReading(w) || qrv::ReadingKind(w) != qrv::kReadingKindTemperature)
                return false;
            T = qrv::DecodeTemperature(w);
            return true;
        };
        const int columns = std::max(0, int(P->GetOption(table + 4)));
        for (int c = 0; c < columns; ++c) {
            CResultColumn column;
            std::string title;
            if (!P->GetResultColumnTitle(table, c, column, title, m_nTemperatureUnit, 0) ||
                !qrv::GetAutomaticMarkup(column))
                continue;
            const int32_t word = qrv::GetColumnColourWord(column, qrv::kColumnMarkup);
            qrv::Colour colour = (uint32_t(word) >> 24) != 0
                                     ? qrv::Colour(uint32_t(word) & 0xFFFFFF)
                                     : qrv::GetColourSetting(qrv::ColumnColourSetting(qrv::kColumnMarkup));
            if (mono)
                colour = qrv::rgb(0, 0, 0);
            const int style = std::clamp(int(qrv::GetMarkupPenStyle(column)), 0, 6);
            dc.SelectPen(gdi::Pen(gdi::PenStyle(style), width, colour));
            dc.SetTextColor(colour);
            const bool labelled = qrv::GetLabelMarkups(column);
            const std::string text = labelled ? title : std::string();
            double T = 0;
            switch (column.GetKind()) {
            case 10:
            case 15:
            case 16:
                if (level(column, 0, T))
                    DrawLevelLine(T, text);
                break;
            case 11:
            case 12:
            case 13:
                for (int i = 0; i < 2; ++i)
                    if (level(column, i, T))
                        DrawLevelLine(T, text);
                break;
            case 14:
                if (CProductDocument* paint = P->GetLinkedProductDocument()) {
                    CSubDocument::PreserveModified keepPaint(*paint);
                    std::string unit;
                    qrv::TemperatureUnitText(unit, m_nTemperatureUnit);
                    const std::string format =
                        m_pView ? m_pView->LoadString(1181) : qrv::LoadResourceString(1181);
                    const int points = std::max(0, int(paint->GetValue(3)));
                    for (int n = 0; n < points; ++n) {
                        int32_t time = 0, temperature = 0;
                        paint->GetCurePoint(n, &time, &temperature);
                        const qrv::ReadingWord w = qrv::ReadingWord(temperature);
                        if (!qrv::IsValidReading(w) || qrv::ReadingKind(w) != qrv::kReadingKindTemperature)
                            continue;
                        T = qrv::DecodeTemperature(w);
                        std::string label;
                        if (labelled) {
                            char buffer[256];
                            std::snprintf(buffer, sizeof buffer, format.c_str(),
                                          double(ToDisplayTemperature(float(T), 1)), unit.c_str());
                            label = buffer;
                        }
                        DrawLevelLine(T, label);
                    }
                }
                break;
            default:
                break;
            }
        }
        dc.SetBkMode(oldMode);
        dc.SetTextColor(oldText);
        dc.SelectPen(oldPen);
    }
    DrawAnnotations(P->GetAnnotations());
}

bool C2DGraph::DrawLevelLine(double T, const std::string& text)
{
    if (m_nAxis != 1 || !m_pDC)
        return false;
    if (!(m_plot.GetBottom(1) < T && T < m_plot.GetTop(1)))
        return false;
    const Rect px = m_plot.GetPixelRect(1);
    const int y = m_plot.YValueToPixel(float(T), 1);
    m_pDC->MoveTo(px.left, y);
    m_pDC->LineTo(px.right, y);
    if (!text.empty() && !m_bExportMode) {
        const unsigned old = m_pDC->SetTextAlign(gdi::TextAlign::Left | gdi::TextAlign::Bottom);
        m_pDC->TextOut(px.left, y, qs(text));
        m_pDC->SetTextAlign(old);
    }
    return true;
}
