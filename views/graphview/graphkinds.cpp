#include "views/graphview/graphkinds.h"

#include "graph/overview/overviewgraph.h"
#include "graph/timeabove/timeabovegraph.h"
#include "graph/twod/graph2d.h"
#include "graph/twod/kindgraphs.h"

#include <map>

namespace {

std::map<int, GraphKind>& kinds()
{
    static std::map<int, GraphKind> table = [] {
        std::map<int, GraphKind> t;
        t[GraphType2D].create = [](qrv::graph::IGraphHost* view, bool interactive) -> std::unique_ptr<CGraph> {
            return std::make_unique<C2DGraph>(view, interactive);
        };
        t[GraphTypeTimeAbove].create = [](qrv::graph::IGraphHost* view, bool) -> std::unique_ptr<CGraph> {
            return std::make_unique<CTimeAboveGraph>(view);
        };
        t[GraphTypeCure].create = [](qrv::graph::IGraphHost* view, bool) -> std::unique_ptr<CGraph> {
            return std::make_unique<C2DCureGraph>(view);
        };
        t[GraphTypeOverview].create = [](qrv::graph::IGraphHost* view, bool) -> std::unique_ptr<CGraph> {
            return std::make_unique<C2DOverviewGraph>(view);
        };
        t[GraphTypeDewPoint].create = [](qrv::graph::IGraphHost* view, bool interactive) -> std::unique_ptr<CGraph> {
            return std::make_unique<C2DDewPointGraph>(view, interactive);
        };
        return t;
    }();
    return table;
}

}  // namespace

void RegisterGraphKind(int type, GraphKind kind) { kinds()[type] = std::move(kind); }

void UnregisterGraphKind(int type) { kinds().erase(type); }

const GraphKind* FindGraphKind(int type)
{
    const auto it = kinds().find(type);
    return it == kinds().end() || !it->second.create ? nullptr : &it->second;
}

std::unique_ptr<CGraph> CreateGraphOfType(int type, qrv::graph::IGraphHost* view, bool interactive)
{
    const GraphKind* kind = FindGraphKind(type);
    return kind ? kind->create(view, interactive) : nullptr;
}
