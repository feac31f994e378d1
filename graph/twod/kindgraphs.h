// Two graph kinds made of the whole 2-D graph with a few settings changed:
// the dew-point graph (graph type 5) of a humidity logger's run, and the
// graphical cure graph (graph type 3), which shows only the probes'
// cumulative cure curves and whose window the user cannot change.
#pragma once

#include "graph/twod/graph2d.h"

class C2DDewPointGraph : public C2DGraph {
public:
    C2DDewPointGraph(qrv::graph::IGraphHost* view, bool publish);
    ~C2DDewPointGraph() override = default;
};

class C2DCureGraph : public C2DGraph {
public:
    explicit C2DCureGraph(qrv::graph::IGraphHost* view);
    ~C2DCureGraph() override = default;

    int GetPaneText(std::string& text, int index) override;
    int OnUpdate(const void* sender, const qrv::graph::UpdateHint& hint) override;
    void OnLButtonDown() override;
    int Layout(qrv::gdi::DC* dc, const qrv::Rect* in, qrv::Rect* out, int flag) override;
    int OnPaneClick(int pane) override;
    void SetZoomWindow(float xStart, float xEnd, float top, float bottom, int axis) override;
    void DrawOverlays() override;
    bool UsesSavedZoom() override { return false; }
    int GetMarkerKey() override { return 2; }
    void UpdateSecondAxis(CProfileDocument* profile) override;
    void DrawCurveLayer() override;
    void GetTitleText(int index, std::string& text) override;
};
