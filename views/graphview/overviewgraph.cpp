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

QWidget* CGraphPanHandler::FindTargetWindow(QWidget* window) const
{
    if (MatchesClass(window))
        return window;
    if (qobject_cast<QLineEdit*>(window) && MatchesClass(window->parentWidget()))
        return window->parentWidget();
    return nullptr;
}

bool CGraphPanHandler::PanBy(QWidget* target, int dx, int dy)
{
    auto* view = qobject_cast<CViewGraphContainer*>(target);
    if (view && view->GetGraph())
        view->GetGraph()->AutoPan(dx, dy);
    return true;
}

CGraphPanHandler& GraphPanHandler()
{
    static CGraphPanHandler handler;
    return handler;
}

void CViewGraphContainer::StartPan() { StartAutoPan(this, 0, GraphPanHandler()); }

void RegisterGraphViews()
{
    RegisterView<CViewGraphContainer>("CViewGraphContainer");
    RegisterView<COverviewGraph>("COverviewGraph");
}
