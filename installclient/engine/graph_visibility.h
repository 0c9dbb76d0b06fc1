#pragma once

#include "installclient/engine/component_graph.h"

#include <QList>

namespace ZolvaInstaller::InstallClient {

// Whether an edge shows its child: declared visible, or not declared and the
// child's manifest says visible (loads the child's manifest).
bool IsEdgeVisible(const DependencyData& data, const ComponentNode& child);

// Whether the node is visible through one of its incoming edges; false for a
// null node, a node without manifest and the root (no parents).
bool IsNodeVisible(const ComponentNode* node);

// Whether the root has a child with this index that it reaches through an
// edge of one of `types` and that is visible. Throws
// Core::InvalidOperationException for a null node or null data among the
// root's children.
bool IsTopLevelVisibleNode(const ComponentGraph* graph, const ObjectIndex& index,
                           const QList<DataModel::DependencyType>& types);

} // namespace ZolvaInstaller::InstallClient
