/*
 * Decides what of a component graph is shown, in three steps that build on each other. An edge's
 * own declaration comes first, with the child's manifest as fallback; a node is then judged by its
 * incoming edges. The check on the root's children filters by index and type and leaves visibility
 * to the node check, so the edge that matches need not be the edge that makes the child visible.
 */
#include "installclient/engine/graph_visibility.h"

#include "core/core_exception.h"

namespace ZolvaInstaller::InstallClient {

bool IsEdgeVisible(const DependencyData& data, const ComponentNode& child)
{
    switch (data.visible) {
    case DependencyData::declaredVisible:
        return true;
    case DependencyData::notDeclared: {
        const DataModel::UnifiedPackageManifest* manifest = child.GetManifest();
        return manifest && manifest->IsVisible();
    }
    default:
        return false;
    }
}

bool IsNodeVisible(const ComponentNode* node)
{
    if (!node || !node->GetManifest()) {
        return false;
    }
    for (const ComponentEdge& edge : node->parents) {
        if (edge.data && IsEdgeVisible(*edge.data, *node)) {
            return true;
        }
    }
    return false;
}

bool IsTopLevelVisibleNode(const ComponentGraph* graph, const ObjectIndex& index,
                           const QList<DataModel::DependencyType>& types)
{
    if (!graph || !graph->root) {
        return false;
    }
    // The search stops at the first match, so a null entry behind it does not throw.
    for (const ComponentEdge& edge : graph->root->children) {
        if (!edge.node) {
            throw Core::InvalidOperationException("Null node in product's graph.");
        }
        if (!edge.data) {
            throw Core::InvalidOperationException("Null dependency in product's graph.");
        }
        if (edge.node->GetIndex() == index && types.contains(edge.data->type) && IsNodeVisible(edge.node)) {
            return true;
        }
    }
    return false;
}

} // namespace ZolvaInstaller::InstallClient
