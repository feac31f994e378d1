/*
 * Defines the overview window's graph view and the pan handler shared by the graph views. StartPan
 * asks the handler which window to pan and hands both to the auto-pan code, whose steps come back
 * through ScrollBy to the graph.
 */
#include "views/graphview/overviewgraph.h"

#include <QLineEdit>

#include "graph/base/graph.h"
#include "ui/controls/viewfactory.h"

COverviewGraph::COverviewGraph(const ViewContext& context, QWidget* parent)
    : CViewGraphContainer(context, parent, GraphTypeOverview, Bar::Zoom)
{
}

void COverviewGraph::SetPaneText(int, const std::string&) {}

CGraphPanHandler::CGraphPanHandler() : CPanScrollHandler(CViewGraphContainer::kWindowClass, 0) {}

QWidget* CGraphPanHandler::MatchWindowClass(QWidget* window) const
{
    if (!window)
        return nullptr;
    if (qobject_cast<CViewGraphContainer*>(window))
        return CPanScrollHandler::MatchWindowClass(window);
    // A pan begun on an edit field directly inside a graph view moves that view; an edit field
    // elsewhere matches nothing.
    if (qobject_cast<QLineEdit*>(window) && qobject_cast<CViewGraphContainer*>(window->parentWidget()))
        return CPanScrollHandler::MatchWindowClass(window->parentWidget());
    return nullptr;
}

bool CGraphPanHandler::ScrollBy(QWidget* target, int horzSteps, int vertSteps)
{
    auto* view = qobject_cast<CViewGraphContainer*>(target);
    if (view && view->GetGraph())
        view->GetGraph()->AutoPan(horzSteps, vertSteps);
    // The result is true even when the target has no graph.
    return true;
}

CGraphPanHandler& GraphPanHandler()
{
    static CGraphPanHandler handler;
    return handler;
}

void CViewGraphContainer::StartPan()
{
    CGraphPanHandler& handler = GraphPanHandler();
    qrv::ui::StartAutoPan(handler.MatchWindowClass(this), 0, handler);
}

void RegisterGraphViews()
{
    RegisterView<CViewGraphContainer>("CViewGraphContainer");
    RegisterView<COverviewGraph>("COverviewGraph");
}
