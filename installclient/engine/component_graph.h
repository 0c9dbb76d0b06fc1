#pragma once

#include "installclient/engine/graph_mutex.h"
#include "installclient/engine/graph_node.h"
#include "installclient/engine/unified_objects_pool.h"
#include "installclient/engine/component_data.h"
#include "metavariables/i_component_graph.h"

#include <mutex>

namespace ZolvaInstaller::InstallClient {

using ComponentNode = GraphNode<ComponentData>;
using ComponentEdge = Edge<ComponentNode>;
using NodePool = UnifiedObjectsPool<ComponentNode>;

// A product's component graph over the nodes of its package's pool: the
// product's node, the pool (not owned) and the totals the size filter
// fills, and the lock that keeps two threads from working on the graph at
// once. The graph's nodes are those the root reaches through `children`;
// the pool may hold more.
struct ComponentGraph final : MetaVariables::IComponentGraph {
    ComponentGraph(ComponentNode* root, NodePool* pool) : root(root), pool(pool) {}

    const MetaVariables::IComponentGraphNode* GetRoot() const override { return root; }

    ComponentNode* root = nullptr;
    NodePool* pool = nullptr;
    qint64 downloadSize = 0;
    qint64 installationSize = 0;
    // Held by a filter pipeline for its run, by the workers for a request
    // and by the facade for a query (see GraphMutex).
    GraphMutex mutex;
};

// Holds the graph's lock until the result goes; nothing for a null graph.
inline std::unique_lock<GraphMutex> LockGraph(ComponentGraph* graph)
{
    return graph ? std::unique_lock<GraphMutex>(graph->mutex) : std::unique_lock<GraphMutex>();
}

} // namespace ZolvaInstaller::InstallClient
