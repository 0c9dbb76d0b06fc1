#pragma once

#include "tests/support/graph_notation.h"

#include <QtGlobal>

namespace ZolvaInstaller::Testing {

// Shapes of generated component graphs over `nodes` components. The root is
// "root" (a product); the others are "c1", "c2", ...
// - star: the root depends on every other node;
// - chain: root -> c1 -> c2 -> ...;
// - lattice: layers of latticeWidth nodes below the root, which depends on
//   the first layer; each node depends on the node below it and on that
//   node's right neighbour (wrapping), so every inner node has two parents;
// - random: a DAG in which every node depends on up to randomOutDegree
//   distinct nodes with higher numbers, drawn from the seed; nodes that
//   nothing reaches stay in the pool outside the graph.
enum class GraphShape { star, chain, lattice, random };

constexpr int latticeWidth = 50;
constexpr int randomOutDegree = 4;

// How the generated edges look: all required and not declared visible, or
// drawn from the seed (type, declared visibility, the manifests' own
// visibility and group flag).
enum class EdgeMix { required, mixed };

// Adds the generated components to `graph`; returns the root's node.
InstallClient::ComponentNode* Generate(MemoryGraph& graph, GraphShape shape, int nodes, quint32 seed = 1,
                                       EdgeMix mix = EdgeMix::required);

const char* ShapeName(GraphShape shape);

// A diamond lattice: `depth` layers of `width` nodes ("c1", "c2", ... layer by
// layer) below the root "root" (a product), which depends on the first
// layer; each node depends on the node below it and on that node's right
// neighbour (wrapping), and every node of the last layer on the one node
// "bottom". All edges are required and not declared visible. With width 2
// the paths from the root to "bottom" double with every layer, while the
// lattice holds depth * width + 2 nodes. Returns the root's node.
InstallClient::ComponentNode* GenerateDiamondLattice(MemoryGraph& graph, int depth, int width = 2);

} // namespace ZolvaInstaller::Testing
