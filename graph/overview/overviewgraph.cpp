/*
 * Shows the current zoom window as a draggable tracker and turns tracker pixels back into axis
 * values. A finished drag does not store its window directly: OnTrackerChanged and SetZoomWindow
 * broadcast it, and OnUpdate, on receiving the same hint, makes it current and adds it to the
 * history. Windows announced by other views take that same path. Undo and redo go the other way,
 * setting the current window first and then broadcasting it. While m_bTracking is set, the mouse
 * owns the tracker's rectangle and incoming windows are ignored.
 */
#include "graph/overview/overviewgraph.h"

#include "data/doctypes.h"
#include "data/srcdoc.h"
#include "platform/gdi/dc.h"
#include "settings/settings.h"

using qrv::Point;
using qrv::Rect;
using qrv::graph::IGraphHost;

namespace {
constexpr int kOverviewTitlePointSize = 150;
}

C2DOverviewGraph::C2DOverviewGraph(IGraphHost* view) : C2DGraph(view, false)
{
    m_nTitlePointSize = kOverviewTitlePointSize;
    SetZoom(0, false, true);
    // Read back from the plot after SetZoom, so the first history entry is the full window and
    // undo can return to it.
    m_currentZoom = {m_plot.GetTop(m_nAxis), m_plot.GetBottom(m_nAxis), m_plot.GetXStart(), m_plot.GetXEnd(), m_nAxis};
    m_bTimeCursor = 0;
    PushZoom(m_currentZoom);
    m_nSecondAxis = 0;
    if (view)
        view->HideExtraPanes(true);
}

void C2DOverviewGraph::PushZoom(const CZoomRect& zoom)
{
    if (zoom.IsEmpty())
        return;
    // Drops the redo entries: with five entries and entry 2 current, entries 0 to 2 stay and the
    // new one becomes entry 3. Before the first push the current entry is -1, which gives size 0.
    m_history.resize(size_t(m_nCurrentEntry + 1));
    if (m_history.size() >= size_t(m_nHistoryLimit))
        m_history.erase(m_history.begin());
    m_history.push_back({0, zoom});
    // Taken from the size rather than counted up, because erasing the oldest entry shifts the
    // others down by one.
    m_nCurrentEntry = int32_t(m_history.size()) - 1;
}

void C2DOverviewGraph::ShowEntry(int entry)
{
    m_nCurrentEntry = entry;
    // Must be set before the broadcast: OnUpdate then finds the window equal to the current one
    // and does not push it, which would cut off the redo entries. The caller guarantees that the
    // index is valid.
    m_currentZoom = m_history[size_t(entry)].zoom;
    if (m_pView) {
        const CZoomRect zoom = m_currentZoom;
        m_pView->UpdateMainDocumentViews({HINT_ZOOM_WINDOW, static_cast<const void*>(&zoom)});
        m_pView->InvalidateOverlay();
    }
}

bool C2DOverviewGraph::OnCmdMsg(int id, qrv::cmd::CmdMsg& msg)
{
    // The same message either asks for the enabled state or runs the command. Both use one
    // condition, and a disabled command still counts as handled.
    const bool update = msg.IsUpdate();
    switch (id) {
    case ID_ZOOM_UNDO: {
        const bool enabled = m_nCurrentEntry > 0;
        if (update)
            msg.ui->Enable(enabled);
        else if (enabled)
            ShowEntry(m_nCurrentEntry - 1);
        return true;
    }
    case ID_ZOOM_REDO: {
        const bool enabled = m_nCurrentEntry + 1 < int(m_history.size());
        if (update)
            msg.ui->Enable(enabled);
        else if (enabled)
            ShowEntry(m_nCurrentEntry + 1);
        return true;
    }
    case ID_ZOOM_TO_ZONE: {
        const bool enabled = ViewDocument() != nullptr;
        if (update) {
            msg.ui->Enable(enabled);
        } else if (enabled && m_pView) {
            const Rect r = m_pView->GetToolButtonRect(ID_ZOOM_TO_ZONE);
            if (!r.isEmpty())
                ShowZoneMenu(r.left, r.bottom);
        }
        return true;
    }
    default:
        return C2DGraph::OnCmdMsg(id, msg);
    }
}

// Leaves m_currentZoom alone; it changes when the broadcast comes back through OnUpdate. The hint
// points at a local, which lives until the broadcast returns.
void C2DOverviewGraph::SetZoomWindow(float xStart, float xEnd, float top, float bottom, int axis)
{
    EnforceMinimumSpan(xStart, xEnd, top, bottom);
    if (!m_pView)
        return;
    const CZoomRect zoom{top, bottom, xStart, xEnd, axis};
    m_pView->UpdateMainDocumentViews({HINT_ZOOM_WINDOW, static_cast<const void*>(&zoom)});
}

void C2DOverviewGraph::GetTitleText(int index, std::string& text)
{
    if (index == 0 || index == 3)
        text.clear();
    else
        C2DGraph::GetTitleText(index, text);
}

// ------------------------------------------------------------------- tracker

void C2DOverviewGraph::PlaceTracker()
{
    // During a drag the rectangle comes from the mouse, and a repaint must not put it back to the
    // old window.
    if (m_bTracking)
        return;
    const int axis = m_currentZoom.axis;
    m_tracker.m_rect = {m_plot.XValueToPixel(m_currentZoom.xStart), m_plot.YValueToPixel(m_currentZoom.top, axis),
                        m_plot.XValueToPixel(m_currentZoom.xEnd), m_plot.YValueToPixel(m_currentZoom.bottom, axis)};
}

void C2DOverviewGraph::DrawMarkers(qrv::gdi::DC*, CSrcDoc*)
{
    // The tracker follows the mouse, so it is drawn with the overlay; here
    // only its place is worked out from the current window.
    m_tracker.m_target = nullptr;
    PlaceTracker();
    m_tracker.m_target = [this](const Rect& r) { OnTrackerChanged(r); };
}

void C2DOverviewGraph::DrawOverlay(qrv::gdi::DC& dc)
{
    C2DGraph::DrawOverlay(dc);
    const int saved = dc.SaveDC();
    // Layout comes before PlaceTracker, which converts values to pixels through m_plot. The saved
    // state keeps its changes to the device context from outlasting this call.
    Layout(&dc, nullptr, nullptr, 1);
    PlaceTracker();
    m_tracker.Draw(dc);
    dc.RestoreDC(saved);
}

void C2DOverviewGraph::OnTrackerChanged(const Rect& r)
{
    const int axis = m_currentZoom.axis;
    SetZoomWindow(float(m_plot.PixelToXValue(r.left)), float(m_plot.PixelToXValue(r.right)),
                  float(m_plot.PixelToYValue(r.top, axis)), float(m_plot.PixelToYValue(r.bottom, axis)), axis);
}

void C2DOverviewGraph::OnLButtonDown()
{
    const unsigned mods = m_pView ? m_pView->KeyModifiers() : 0;
    const bool keys = (mods & (IGraphHost::KeyShift | IGraphHost::KeyControl)) != 0;
    PlaceTracker();
    const CZoomTracker::Hit hit = m_tracker.HitTest(m_ptMouse);
    // Without Shift or Control only a handle or the border starts a drag, and a press in the
    // interior is left to the base class. HitTest reports the border as HitMiddle too, so OnBorder
    // has to tell the two apart.
    if (!keys && (hit == CZoomTracker::HitNothing ||
                  (hit == CZoomTracker::HitMiddle && !m_tracker.OnBorder(m_ptMouse)))) {
        C2DGraph::OnLButtonDown();
        return;
    }
    if (hit == CZoomTracker::HitNothing)
        return;
    // Read at each press, so a changed setting applies from the next drag. Without animation the
    // target is null, and the other views hear of the new window only at release.
    m_bAnimate = qrv::ReadSettingInt("OverView", "2D Animate", 0) != 0;
    if (m_bAnimate)
        m_tracker.m_target = [this](const Rect& r) { OnTrackerChanged(r); };
    else
        m_tracker.m_target = nullptr;
    m_bTracking = 1;
    m_tracker.Begin(hit, m_ptMouse);
    if (m_pView)
        m_pView->SetCapture();
}

void C2DOverviewGraph::OnMouseMove(int x, int y)
{
    if (!m_bTracking) {
        C2DGraph::OnMouseMove(x, y);
        return;
    }
    m_ptMouse = {x, y};
    m_tracker.Move(m_ptMouse);
    if (m_pView)
        m_pView->InvalidateOverlay();
}

void C2DOverviewGraph::OnLButtonUp(int cancel)
{
    if (!m_bTracking) {
        C2DGraph::OnLButtonUp(cancel);
        return;
    }
    const bool changed = m_tracker.End();
    // Cleared before OnTrackerChanged below, since OnUpdate ignores windows while tracking. An
    // animated drag thus broadcasts many windows but adds at most one history entry, the final
    // one.
    m_bTracking = 0;
    m_tracker.m_target = [this](const Rect& r) { OnTrackerChanged(r); };
    if (m_pView)
        m_pView->ReleaseCapture();
    if (changed || m_bAnimate)
        OnTrackerChanged(m_tracker.m_rect);
    if (m_pView)
        m_pView->InvalidateOverlay();
}

int C2DOverviewGraph::OnSetCursor(int hitTest, int message)
{
    const unsigned mods = m_pView ? m_pView->KeyModifiers() : 0;
    const bool keys = (mods & (IGraphHost::KeyShift | IGraphHost::KeyControl)) != 0;
    PlaceTracker();
    const CZoomTracker::Hit hit = m_tracker.HitTest(m_ptMouse);
    const bool handle = hit >= CZoomTracker::HitTopLeft && hit <= CZoomTracker::HitLeft;
    // Follows the rule of OnLButtonDown, so the tracker's cursor appears just where a press would
    // start a drag. The handle test relies on the handles being consecutive from HitTopLeft to
    // HitLeft.
    if ((keys && hit != CZoomTracker::HitNothing) || handle || m_tracker.OnBorder(m_ptMouse)) {
        if (m_pView)
            m_pView->SetCursor(CZoomTracker::CursorOf(hit));
        return 1;
    }
    return C2DGraph::OnSetCursor(hitTest, message);
}

// ---------------------------------------------------------------- update hints

int C2DOverviewGraph::OnUpdate(const void* sender, const qrv::graph::UpdateHint& hint)
{
    if (!ViewDocument())
        return C2DGraph::OnUpdate(sender, hint);
    switch (hint.id) {
    case HINT_ZOOM_WINDOW: {
        const CZoomRect* z = hint.Pointer<CZoomRect>();
        // An equal window is skipped, which keeps undo, redo and repeated announcements out of the
        // history.
        if (z && !(*z == m_currentZoom) && !m_bTracking) {
            m_currentZoom = *z;
            PushZoom(m_currentZoom);
            if (m_pView)
                m_pView->InvalidateOverlay();
        }
        return 1;
    }
    case 284:
    case HINT_UNITS_300:
        SetZoom(0, false, false);
        return C2DGraph::OnUpdate(sender, hint);
    case HINT_REDRAW_ZONE: {
        const auto* fields = hint.Pointer<uint32_t>();
        if (fields) {
            const double t = qrv::DecodeTemperature(fields[3]);
            // A zone temperature outside the plotted range needs new axis limits and a full
            // redraw: on an axis from 0 to 200, a value of 250 does, while 150 goes to the base
            // class.
            if (t > m_plot.GetTop(m_nAxis) || t < m_plot.GetBottom(m_nAxis)) {
                SetZoom(0, false, false);
                InvalidateView(true);
                return 1;
            }
        }
        return C2DGraph::OnUpdate(sender, hint);
    }
    case 322:
    case HINT_TIME_CURSOR:
        // Swallowed without a repaint; DrawTimeCursor is empty in this graph.
        return 1;
    case 0:
        if (!sender && !hint.HasObject()) {
            InvalidateView(true);
            return 1;
        }
        return C2DGraph::OnUpdate(sender, hint);
    default:
        return C2DGraph::OnUpdate(sender, hint);
    }
}
