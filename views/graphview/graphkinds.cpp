#include "views/graphview/graphkinds.h"

#include "graph/twod/graph2d.h"

#include <map>

namespace {

std::map<int, GraphKind>& kinds()
{
    static std::map<int, GraphKind> table = [] {
        std::map<int, GraphKind> t;
        t[GraphType2D].create = [](qrv::graph::IGraphHost* view, bool interactive) -> std::unique_ptr<CGraph> {
            return std::make_unique<C2DGraph>(view, interactive);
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
