// The 2-D graph's mouse and keyboard: zoom rectangles, marker and label
// drags, the time cursor and the wheel, right clicks, cursors, the
// status-bar readout, keyboard panning and the zone zoom menu.
//
// Feedback that follows the mouse (rubber band, label leader, time cursor)
// is state of the graph; the view draws it with the overlay over the
// retained image, so a move never draws the curves again.
#include "graph/twod/graph2d.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "data/doctypes.h"
#include "data/samplereader.h"
#include "data/srcdoc.h"
#include "platform/gdi/dc.h"
#include "settings/units.h"

namespace gdi = qrv::gdi;
using qrv::Point;
using qrv::Rect;

namespace {

constexpr int kTimeCursorReach = 10;
constexpr int kZoneMenu = 195;
constexpr int kZoneSubMenu = 2;

std::string oneDecimal(double v)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", v);
    return buffer;
}

}  // namespace

CProfileDocument* C2DGraph::ViewProfile() const
{
    CSrcDoc* doc = ViewDocument();
    return doc ? doc->GetProfileDocument() : nullptr;
}

int C2DGraph::MarkerIndex(const qrv::CGraphMarker* marker) const
{
    CProfileDocument* profile = ViewProfile();
    if (!profile || !marker)
        return -1;
    const auto& list = profile->GetMarkers();
    for (size_t i = 0; i < list.size(); ++i)
        if (&list[i] == marker)
            return int(i);
    return -1;
}

void C2DGraph::MeasureUnits(const gdi::DC& dc)
{
    if (dc.IsPrinting())
        return;
    m_nUnitX = std::max(1, dc.GetDeviceCaps(gdi::Cap::LogPixelsX) / 25);
    m_nUnitY = std::max(1, dc.GetDeviceCaps(gdi::Cap::LogPixelsY) / 25);
}

Point C2DGraph::ClampToPlot(Point pt) const
{
    const Rect r = m_plot.GetPixelRect(m_nAxis);
    return {std::clamp(pt.x, r.left, std::max(r.left, r.right)), std::clamp(pt.y, r.top, std::max(r.top, r.bottom))};
}

bool C2DGraph::NearTimeCursor(Point pt) const { return std::abs(pt.x - m_nCursorX) <= kTimeCursorReach; }

void C2DGraph::SendCursorSample(int32_t sample)
{
    if (!m_pView)
        return;
    m_pView->UpdateMainDocumentViews({HINT_TIME_CURSOR_SAMPLE, int64_t(sample)});
    m_pView->UpdateMainDocumentViews({HINT_TIME_CURSOR, int64_t(sample)});
}

// ------------------------------------------------------------------- left button

void C2DGraph::OnLButtonDown()
{
    if (m_nDragMode != 0)
        return;
    m_ptDragStart = m_ptMouse;
    if (!m_plot.PtInPlot(m_ptDragStart, m_nAxis))
        return;
    m_nDragMode = 1;
    m_nDragMarker = -1;
    if (m_pView)
        m_pView->SetCapture();
    if (m_bTimeCursor) {
        m_ptDragEnd = m_ptDragStart;
        if (NearTimeCursor(m_ptDragStart)) {
            m_nDragMode = 4;
        } else if (qrv::CGraphMarker* m = HitMarker(m_ptDragStart)) {
            m_nDragMode = 2;
            m_nDragMarker = MarkerIndex(m);
            if (m_pView)
                m_pView->SetCursor(CURSOR_MOVE_MARKER);
        } else if (qrv::CGraphMarker* l = HitMarkerLabel(m_ptDragStart)) {
            m_nDragMode = 3;
            m_nDragMarker = MarkerIndex(l);
            if (m_pView)
                m_pView->SetCursor(CURSOR_MOVE_LABEL);
        }
    }
    if (m_pView)
        m_pView->ClipCursor(m_plot.GetPixelRect(m_nAxis));
    m_bDragMoved = false;
}

void C2DGraph::OnMouseMove(int x, int y)
{
    m_ptMouse = {x, y};
    if (m_nDragMode != 0) {
        // The mouse is confined to the plot while a drag runs.
        const Point pt = ClampToPlot(m_ptMouse);
        m_ptMouse = pt;
        if (m_nDragMode == 4) {
            if (CProfileDocument* profile = ViewProfile()) {
                CSubDocument::PreserveModified keep(*profile);
                CSampleReader reader(*profile);
                SendCursorSample(reader.SecondsToSample(m_plot.PixelToXValue(pt.x)));
            }
        }
        m_ptDragEnd = pt;
        m_bDragMoved = true;
        if ((m_nDragMode == 1 || m_nDragMode == 3) && m_pView)
            m_pView->InvalidateOverlay();
        return;
    }
    CProfileDocument* profile = ViewProfile();
    if (!m_bShowEvents || !profile || !m_pView)
        return;
    const double t = m_plot.PixelToXValue(x);
    std::string names;
    bool first = true;
    for (const qrv::CGraphEvents& e : profile->GetEvents()) {
        if (t < e.m_Start - 1 || t > e.m_End + 1)
            continue;
        if (!first)
            names += "|";
        names += e.m_Text;
        first = false;
    }
    m_pView->SetPaneText(1, names);
}

void C2DGraph::OnLButtonUp(int cancel)
{
    if (m_nDragMode == 0)
        return;
    if (m_pView) {
        m_pView->ReleaseCapture();
        m_pView->ClipCursor({});
    }
    CSrcDoc* doc = ViewDocument();
    CProfileDocument* profile = ViewProfile();
    qrv::CGraphMarker* marker = nullptr;
    if (profile && m_nDragMarker >= 0 && size_t(m_nDragMarker) < profile->GetMarkers().size())
        marker = &profile->GetMarkers()[size_t(m_nDragMarker)];
    auto changed = [&] {
        if (doc)
            doc->SetModifiedFlag(true);
        if (m_pView)
            m_pView->InvalidateContent(false);
    };
    const int mode = m_nDragMode;
    m_nDragMode = 0;
    switch (mode) {
    case 3:
        if (cancel) {
            if (m_pView)
                m_pView->InvalidateOverlay();
        } else if (marker) {
            const Rect symbol{marker->m_MarkerRect[0], marker->m_MarkerRect[1], marker->m_MarkerRect[2],
                              marker->m_MarkerRect[3]};
            const int labelHeight = marker->m_LabelRect[3] - marker->m_LabelRect[1];
            marker->m_LabelOffsetX = (m_ptDragEnd.x - symbol.left) / m_nUnitX;
            marker->m_LabelOffsetY = (m_ptDragEnd.y + labelHeight - symbol.top) / m_nUnitY;
            marker->m_LabelMoved = 1;
            changed();
        }
        break;
    case 2:
        if (!cancel && marker) {
            marker->m_X = m_plot.PixelToXValue(m_ptDragEnd.x);
            marker->m_Y = m_plot.PixelToYValue(m_ptDragEnd.y, m_nAxis);
            changed();
        }
        break;
    case 1: {
        if (cancel) {
            if (m_bDragMoved && m_pView)
                m_pView->InvalidateOverlay();
            break;
        }
        if (!m_bDragMoved)
            m_ptDragEnd = m_ptDragStart;
        if (m_ptDragEnd.x == m_ptDragStart.x && m_ptDragEnd.y == m_ptDragStart.y) {
            if (profile && m_bTimeCursor && m_nAxis == 1) {
                profile->GetMarkers().emplace_back(0, GetMarkerKey(), m_plot.PixelToXValue(m_ptDragStart.x),
                                                   m_plot.PixelToYValue(m_ptDragStart.y, 1));
                changed();
            }
        } else {
            const int left = std::min(m_ptDragStart.x, m_ptDragEnd.x);
            const int right = std::max(m_ptDragStart.x, m_ptDragEnd.x);
            const int upper = std::min(m_ptDragStart.y, m_ptDragEnd.y);
            const int lower = std::max(m_ptDragStart.y, m_ptDragEnd.y);
            SetZoomWindow(float(m_plot.PixelToXValue(left)), float(m_plot.PixelToXValue(right)),
                          float(m_plot.PixelToYValue(upper, m_nAxis)), float(m_plot.PixelToYValue(lower, m_nAxis)),
                          m_nAxis);
        }
        break;
    }
    default:
        break;
    }
    m_nDragMarker = -1;
    m_bDragMoved = false;
}

// ------------------------------------------------------------------ right button

void C2DGraph::OnRButtonUp(int x, int y)
{
    CProfileDocument* profile = ViewProfile();
    if (profile && m_bTimeCursor && m_nAxis == 1) {
        const double t0 = m_plot.PixelToXValue(x - 2 * m_nUnitX);
        const double t1 = m_plot.PixelToXValue(x + 2 * m_nUnitX);
        const double v0 = m_plot.PixelToYValue(y + 2 * m_nUnitY, m_nAxis);
        const double v1 = m_plot.PixelToYValue(y - 2 * m_nUnitY, m_nAxis);
        auto& list = profile->GetMarkers();
        const int key = GetMarkerKey();
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->m_Axis != key || it->m_X < t0 || it->m_X > t1 || it->m_Y < v0 || it->m_Y > v1)
                continue;
            list.erase(it);
            if (CSrcDoc* doc = ViewDocument())
                doc->SetModifiedFlag(true);
            if (m_pView)
                m_pView->InvalidateContent(false);
            return;
        }
    }
    const unsigned keys = m_pView ? m_pView->KeyModifiers() : 0;
    SetZoom(keys & (qrv::graph::IGraphHost::KeyShift | qrv::graph::IGraphHost::KeyControl) ? 1 : 0, true, false);
}

void C2DGraph::OnRButtonHeld(int x, int y)
{
    if (!m_pView)
        return;
    const Point screen = m_pView->ClientToScreen({x, y});
    ShowZoneMenu(screen.x, screen.y);
}

void C2DGraph::ShowZoneMenu(int x, int y)
{
    CSrcDoc* doc = ViewDocument();
    COvenDocument* oven = doc ? doc->GetOvenDocument() : nullptr;
    if (!oven || !m_pView)
        return;
    CSubDocument::PreserveModified keep(*oven);
    const int zones = oven->GetZoneCount();
    qrv::graph::IGraphHost::MenuEdit edit;
    for (int i = 0; i < 10; ++i) {
        if (i < zones) {
            std::string label;
            oven->GetZoneLabel(i + 1, label, 2);
            edit.AppendToText(ID_GRAPH_ZOOM_ZONE1 + i, "-" + label);
        } else {
            edit.RemoveCommand(ID_GRAPH_ZOOM_ZONE1 + i);
        }
    }
    m_pView->TrackPopupMenu(kZoneMenu, kZoneSubMenu, {{x, y}, {}}, edit);
}

// ------------------------------------------------------------------------ wheel

int C2DGraph::OnMouseWheel(unsigned, int32_t delta, int, int)
{
    CProfileDocument* profile = ViewProfile();
    if (!m_bTimeCursor || m_nCursorSample == -1 || !profile)
        return 1;
    const int n = int(int16_t(uint32_t(delta) & 0xFFFF)) / 60;
    CSubDocument::PreserveModified keep(*profile);
    CSampleReader reader(*profile);
    const int32_t here = reader.SecondsToSample(m_plot.PixelToXValue(m_nCursorX));
    int32_t s = reader.SecondsToSample(m_plot.PixelToXValue(m_nCursorX - n));
    if (s == here)
        s = here - n;
    if (s >= 0)
        SendCursorSample(s);
    return 1;
}

// ---------------------------------------------------------------- cursor, readout

int C2DGraph::OnSetCursor(int, int)
{
    int id = 0;
    switch (m_nDragMode) {
    case 4: id = CURSOR_TIME_CURSOR; break;
    case 3: id = CURSOR_MOVE_LABEL; break;
    case 2: id = CURSOR_MOVE_MARKER; break;
    default:
        if (m_plot.PtInPlot(m_ptMouse, m_nAxis)) {
            id = CURSOR_PLOT;
            if (m_bTimeCursor) {
                if (NearTimeCursor(m_ptMouse))
                    id = CURSOR_TIME_CURSOR;
                else if (HitMarker(m_ptMouse))
                    id = CURSOR_OVER_MARKER;
                else if (HitMarkerLabel(m_ptMouse))
                    id = CURSOR_OVER_LABEL;
            }
        }
        break;
    }
    if (id == 0)
        return 0;
    if (m_pView)
        m_pView->SetCursor(id);
    return 1;
}

int C2DGraph::GetCursorReadout(Point pt, std::string& xText, std::string& yText, std::string& secondText)
{
    if (!m_plot.PtInPlot(pt, m_nAxis))
        return 1;
    if (m_nAxisMode == 1) {
        qrv::FormatLength(xText, int(std::trunc(m_plot.PixelToDistance(pt.x))), m_nDistanceUnit,
                          m_nDistancePrecision);
    } else {
        FormatTime(int32_t(std::trunc(m_plot.PixelToXValue(pt.x) * 100)), 0, xText);
    }
    yText = oneDecimal(ToDisplayTemperature(float(m_plot.PixelToYValue(pt.y, m_nAxis)), m_nAxis));
    if (m_nSecondAxis != 0)
        secondText = oneDecimal(ToDisplayTemperature(float(m_plot.PixelToYValue(pt.y, m_nSecondAxis)), m_nSecondAxis));
    return 1;
}

// ------------------------------------------------------------------------- keys

void C2DGraph::OnKeyDown(unsigned key, unsigned, unsigned)
{
    const unsigned mods = m_pView ? m_pView->KeyModifiers() : 0;
    const bool shift = (mods & qrv::graph::IGraphHost::KeyShift) != 0;
    const bool ctrl = (mods & qrv::graph::IGraphHost::KeyControl) != 0;
    const float stepX = shift ? 60.0f : 5.0f;
    const float stepY = shift ? 5.0f : 1.0f;
    float x0 = 0, top = 0, x1 = 0, bottom = 0;
    m_plot.GetValueRect(x0, top, x1, bottom, m_nAxis);
    switch (key) {
    case VKEY_END:
        break;
    case VKEY_HOME:
    case VKEY_NUMPAD7:
    case VKEY_7:
        SetZoom(0, true, false);
        return;
    case VKEY_LEFT:
    case VKEY_NUMPAD4:
        x0 -= stepX;
        if (!ctrl)
            x1 -= stepX;
        break;
    case VKEY_RIGHT:
    case VKEY_NUMPAD6:
        x0 += stepX;
        if (!ctrl)
            x1 += stepX;
        break;
    case VKEY_UP:
    case VKEY_NUMPAD8:
        top += stepY;
        if (!ctrl)
            bottom += stepY;
        break;
    case VKEY_DOWN:
    case VKEY_NUMPAD2:
        top -= stepY;
        if (!ctrl)
            bottom -= stepY;
        break;
    default:
        return;
    }
    SetZoomWindow(x0, x1, top, bottom, m_nAxis);
}

void C2DGraph::AutoPan(int dx, int dy)
{
    float x0 = 0, top = 0, x1 = 0, bottom = 0;
    m_plot.GetValueRect(x0, top, x1, bottom, m_nAxis);
    SetZoomWindow(x0 + float(dx), x1 + float(dx), top - float(dy), bottom - float(dy), m_nAxis);
}

// -------------------------------------------------------------- overlay drawing

void C2DGraph::DrawTimeCursor(gdi::DC* dc, int mode)
{
    if (!dc || (mode != 0 && mode != 1) || m_nCursorSample == -1)
        return;
    CProfileDocument* profile = ViewProfile();
    if (!profile)
        return;
    double seconds = 0;
    {
        CSubDocument::PreserveModified keep(*profile);
        CSampleReader reader(*profile);
        seconds = reader.SampleToSeconds(m_nCursorSample);
    }
    const gdi::Rop2 old = dc->SetROP2(gdi::Rop2::NotXorPen);
    const int d = m_nLineHeight * 2 / 6;
    const int x = m_plot.XValueToPixel(float(seconds));
    m_nCursorX = x;
    const Rect px = m_plot.GetPixelRect(m_nAxis);
    const int B = px.bottom;
    dc->MoveTo(x, px.top);
    dc->LineTo(x, B - d);
    for (int s = 0; s < d; ++s) {
        dc->MoveTo(x - s, B - s - 1);
        dc->LineTo(x + s, B - s - 1);
        dc->MoveTo(x - s, B + s + 1);
        dc->LineTo(x + s, B + s + 1);
    }
    dc->MoveTo(x, B + d + 1);
    dc->LineTo(x, B + 2 * d + 1);
    dc->SetROP2(old);
}

void C2DGraph::DrawRubberBand(gdi::DC& dc)
{
    const gdi::Rop2 old = dc.SetROP2(gdi::Rop2::NotXorPen);
    const gdi::Pen oldPen = dc.SelectPen(gdi::Pen(gdi::PenStyle::Solid, 0, qrv::rgb(0, 0, 0)));
    const Point a = m_ptDragStart, b = m_ptDragEnd;
    const Point outline[5] = {a, {a.x, b.y}, b, {b.x, a.y}, a};
    dc.Polyline(outline, 5);
    dc.SelectPen(oldPen);
    dc.SetROP2(old);
}

void C2DGraph::DrawLabelLeader(gdi::DC& dc)
{
    CProfileDocument* profile = ViewProfile();
    if (!profile || m_nDragMarker < 0 || size_t(m_nDragMarker) >= profile->GetMarkers().size())
        return;
    const qrv::CGraphMarker& m = profile->GetMarkers()[size_t(m_nDragMarker)];
    const gdi::Rop2 old = dc.SetROP2(gdi::Rop2::NotXorPen);
    const gdi::Pen oldPen = dc.SelectPen(gdi::Pen(gdi::PenStyle::Dot, 1, qrv::rgb(255, 0, 0)));
    dc.MoveTo((m.m_MarkerRect[0] + m.m_MarkerRect[2]) / 2, (m.m_MarkerRect[1] + m.m_MarkerRect[3]) / 2);
    dc.LineTo(m_ptDragEnd.x, m_ptDragEnd.y);
    dc.SelectPen(oldPen);
    dc.SetROP2(old);
}
