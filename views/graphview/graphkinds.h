// The graph kinds a graph view can show, by graph type number (0 2-D, 1 3-D,
// 2 time above, 3 graphical cure, 4 zoom overview, 5 dew point). Each kind
// that is built into the program registers how its graph object is made;
// a type without a registration is not available, and a view asked to show
// it is left without a graph.
#pragma once

#include <functional>
#include <memory>

class CGraph;

namespace qrv::graph {
class IGraphHost;
}

enum GraphType : int {
    GraphType2D = 0,
    GraphType3D = 1,
    GraphTypeTimeAbove = 2,
    GraphTypeCure = 3,
    GraphTypeOverview = 4,
    GraphTypeDewPoint = 5,
};

struct GraphKind {
    // Makes the graph for a view; `interactive` is false for a graph that
    // only draws a picture.
    std::function<std::unique_ptr<CGraph>(qrv::graph::IGraphHost* view, bool interactive)> create;
    // The rotation of a 3-D graph in degrees and its setter, which applies
    // the new view matrix and repaints; empty for other kinds.
    std::function<double(CGraph&)> getRotation;
    std::function<void(CGraph&, double)> setRotation;
    // Reads the graph's display options again after its option sheet was
    // confirmed; empty where the graph reads them as it draws.
    std::function<void(CGraph&)> reloadOptions;
};

// Registers (or replaces) the kind of a graph type. Every kind built into
// the program is registered from the start.
void RegisterGraphKind(int type, GraphKind kind);
void UnregisterGraphKind(int type);
// The kind of a type, null when it is not available.
const GraphKind* FindGraphKind(int type);
// A new graph of the type, null when the type is not available.
std::unique_ptr<CGraph> CreateGraphOfType(int type, qrv::graph::IGraphHost* view, bool interactive);
