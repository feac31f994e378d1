/*
 * Keeps one table from graph type number to the functions that make and steer a graph of that
 * type. CreateGraphOfType looks a type up through FindGraphKind and calls its maker, so an unknown
 * type comes back as a null graph and not as an error. RegisterGraphKind and UnregisterGraphKind
 * change the same table that the views read.
 */
#include "views/graphview/graphkinds.h"

#include "graph/overview/overviewgraph.h"
#include "graph/threed/graph3d.h"
#include "graph/timeabove/timeabovegraph.h"
#include "graph/twod/graph2d.h"
#include "graph/twod/kindgraphs.h"

#include <map>

namespace {

std::map<int, GraphKind>& kinds()
{
    // Built by the lambda on first use, so a registration made during static start-up of another
    // unit already finds the built-in kinds and replaces one of them instead of being overwritten
    // later.
    static std::map<int, GraphKind> table = [] {
        std::map<int, GraphKind> t;
        t[GraphType2D].create = [](qrv::graph::IGraphHost* view, bool interactive) -> std::unique_ptr<CGraph> {
            return std::make_unique<C2DGraph>(view, interactive);
        };
        GraphKind& threeD = t[GraphType3D];
        threeD.create = [](qrv::graph::IGraphHost* view, bool) -> std::unique_ptr<CGraph> {
            auto graph = std::make_unique<C3DGraph>(view);
            // The keys held down as the view saw them with its input.
            if (view)
                graph->SetModifierQuery([view] {
                    // The host and the graph use different bit values, so each key is translated
                    // by itself. The raw view pointer is kept in the graph, which therefore must
                    // not outlive its view.
                    const unsigned keys = view->KeyModifiers();
                    return ((keys & qrv::graph::IGraphHost::KeyShift) ? MODIFIER_SHIFT : 0) |
                           ((keys & qrv::graph::IGraphHost::KeyControl) ? MODIFIER_CONTROL : 0);
                });
            return graph;
        };
        // The casts are unchecked: a caller must pass a graph that was made by this entry, as
        // OnSpinTimer does by testing the graph type first.
        threeD.getRotation = [](CGraph& g) { return static_cast<C3DGraph&>(g).GetRotation(); };
        threeD.setRotation = [](CGraph& g, double degrees) {
            auto& graph = static_cast<C3DGraph&>(g);
            graph.SetRotation(degrees);
            // The angle has to be stored first, because the matrix is built afresh after it.
            graph.SetViewMatrix();
        };
        threeD.reloadOptions = [](CGraph& g) { static_cast<C3DGraph&>(g).LoadOptions(); };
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

// Erasing ends the life of the entry, so a pointer that FindGraphKind gave out for this type must
// not be used afterwards.
void UnregisterGraphKind(int type) { kinds().erase(type); }

const GraphKind* FindGraphKind(int type)
{
    // Searches with find, since the index operator would add an empty entry for an unknown type.
    // An entry without a maker counts as not available, which lets CreateGraphOfType call create
    // unchecked.
    const auto it = kinds().find(type);
    return it == kinds().end() || !it->second.create ? nullptr : &it->second;
}

std::unique_ptr<CGraph> CreateGraphOfType(int type, qrv::graph::IGraphHost* view, bool interactive)
{
    const GraphKind* kind = FindGraphKind(type);
    return kind ? kind->create(view, interactive) : nullptr;
}
