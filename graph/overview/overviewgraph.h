// The zoom overview (graph type 4): a small 2-D graph of the whole run that
// shows the main graph's zoom window as a tracker. Moving or resizing the
// tracker zooms every graph of the document; every window announced by any
// view is kept in a history with undo and redo.
#pragma once

#include <vector>

#include "graph/overview/zoomtracker.h"
#include "graph/twod/graph2d.h"

// Commands of the overview view's tool bar.
enum : int {
    ID_ZOOM_UNDO = 32929,
    ID_ZOOM_REDO = 32930,
    ID_ZOOM_TO_ZONE = 32931,
};

struct CZoomHistoryEntry {
    int32_t reserved = 0;
    CZoomRect zoom;
};

class C2DOverviewGraph : public C2DGraph {
public:
    static constexpr int kHistoryLimit = 1024;

    explicit C2DOverviewGraph(qrv::graph::IGraphHost* view);
    ~C2DOverviewGraph() override = default;

    bool OnCmdMsg(int id, qrv::cmd::CmdMsg& msg) override;

    int OnUpdate(const void* sender, const qrv::graph::UpdateHint& hint) override;
    void OnLButtonDown() override;
    void OnMouseMove(int x, int y) override;
    void OnLButtonUp(int cancel) override;
    int OnSetCursor(int hitTest, int message) override;
    void OnKeyDown(unsigned, unsigned, unsigned) override {}
    bool HasAbsoluteStart() override { return false; }
    void DrawOverlay(qrv::gdi::DC& dc) override;

    void DrawMarkers(qrv::gdi::DC* dc, CSrcDoc* doc) override;
    void DrawResultMarkup(CProfileDocument*, int) override {}
    void DrawTimeCursor(qrv::gdi::DC*, int) override {}
    void DrawOverlays() override {}
    void DrawLoggerLimits() override {}
    void DrawComputedCurves() override {}
    void SetZoomWindow(float xStart, float xEnd, float top, float bottom, int axis) override;
    bool UsesSavedZoom() override { return false; }
    void UpdateSecondAxis(CProfileDocument*) override { m_nSecondAxis = 0; }
    void GetTitleText(int index, std::string& text) override;
    bool ShowsGrid() override { return false; }
    bool DrawEventLabel(qrv::Point, const void*) override { return true; }

    // A new window into the history: an empty one is ignored, the entries
    // after the current one are dropped, the oldest goes at the limit.
    void PushZoom(const CZoomRect& zoom);
    // The tracker's rectangle changed: the window follows it.
    void OnTrackerChanged(const qrv::Rect& r);

    const std::vector<CZoomHistoryEntry>& GetHistory() const { return m_history; }
    int GetCurrentEntry() const { return m_nCurrentEntry; }
    const CZoomRect& GetCurrentZoom() const { return m_currentZoom; }
    const CZoomTracker& GetTracker() const { return m_tracker; }

private:
    void PlaceTracker();
    void ShowEntry(int entry);

    std::vector<CZoomHistoryEntry> m_history;
    int32_t m_nCurrentEntry = -1;
    int32_t m_nReserved = 0;
    int32_t m_nHistoryLimit = kHistoryLimit;
    CZoomTracker m_tracker;
    CZoomRect m_currentZoom;
    int32_t m_bTracking = 0;
    bool m_bAnimate = false;
};
