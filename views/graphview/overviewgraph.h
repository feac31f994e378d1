// The overview window's view: a graph view that always shows the zoom
// navigator (graph type 4) with a three-button zoom tool bar (undo, redo,
// zoom to zone) and writes no pane texts. And the scroll handler through
// which middle-button auto-pan moves the graph of a graph view.
#pragma once

#include "views/graphview/autopan.h"
#include "views/graphview/graphview.h"

class COverviewGraph : public CViewGraphContainer {
    Q_OBJECT

public:
    explicit COverviewGraph(const ViewContext& context, QWidget* parent = nullptr);
    void SetPaneText(int index, const std::string& text) override;
};

class CGraphPanHandler : public CPanScrollHandler {
public:
    CGraphPanHandler();
    // The graph view itself, or the graph view whose child edit field the
    // pan started on.
    QWidget* FindTargetWindow(QWidget* window) const override;
    // Hands the step to the view's graph.
    bool PanBy(QWidget* target, int dx, int dy) override;
};

// The program's one pan handler of graph views.
CGraphPanHandler& GraphPanHandler();
