// The overview window's view: a graph view that always shows the zoom
// navigator (graph type 4) with a three-button zoom tool bar (undo, redo,
// zoom to zone) and writes no pane texts. And the scroll handler through
// which middle-button auto-pan moves the graph of a graph view.
#pragma once

#include "ui/controls/autopan.h"
#include "views/graphview/graphview.h"

class COverviewGraph : public CViewGraphContainer {
    Q_OBJECT

public:
    explicit COverviewGraph(const ViewContext& context, QWidget* parent = nullptr);
    void SetPaneText(int index, const std::string& text) override;
};

class CGraphPanHandler : public qrv::ui::CPanScrollHandler {
public:
    CGraphPanHandler();
    // The graph view itself, or the graph view whose child edit field the
    // pan started on.
    QWidget* MatchWindowClass(QWidget* window) const override;
    // Hands the whole steps to the view's graph.
    bool ScrollBy(QWidget* target, int horzSteps, int vertSteps) override;
    // The graph pans in both directions whatever its scroll bars say.
    bool IsVertDisabled(QWidget*) const override { return false; }
    bool IsHorzDisabled(QWidget*) const override { return false; }
};

// The program's one pan handler of graph views.
CGraphPanHandler& GraphPanHandler();
