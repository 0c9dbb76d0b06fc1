#pragma once

#include "core/version_range.h"
#include "datamodel/datamodel_enums.h"
#include "datamodel/package/unified_package_manifest.h"
#include "metavariables/i_component_graph.h"

#include <QList>

#include <memory>

namespace ZolvaInstaller::InstallClient {

// What one dependency edge says, shared by the edge's two list entries (the
// parent's child entry and the child's parent entry): a change made through
// one end is seen from the other.
struct DependencyData {
    // Values of `visible`.
    static constexpr int declaredVisible = 0;
    static constexpr int declaredHidden = 1;
    static constexpr int notDeclared = 2; // the child's own manifest decides

    DependencyData(DataModel::DependencyType type, const Core::VersionRange& versionRange, int visible)
        : type(type), versionRange(versionRange), visible(visible)
    {
    }

    DataModel::DependencyType type;
    Core::VersionRange versionRange;
    int visible;
    // Cleared, with `ignored` set, when a component of another installation
    // satisfies the dependency; selection does not follow an ignored edge.
    bool enabled = true;
    bool ignored = false;
};

// One entry of a node's edge list: the node at the other end and the edge's
// shared data.
template <class N>
struct Edge {
    N* node = nullptr;
    std::shared_ptr<DependencyData> data;
};

// A node of the component graph: the component's data plus the walk mark and
// the two edge lists, in the order the edges were built. Nodes live in the
// package's node pool and are neither copied nor moved.
template <class T>
class GraphNode final : public T, public MetaVariables::IComponentGraphNode {
public:
    using T::T;
    GraphNode(const GraphNode&) = delete;
    GraphNode& operator=(const GraphNode&) = delete;

    // Set by the walk in progress; every walk clears it when it ends.
    bool explored = false;
    // Set once a build has linked the node's whole dependency list (and so
    // everything below it); a later build over the same pool does not link
    // the node again.
    bool dependenciesLinked = false;
    QList<Edge<GraphNode>> parents;
    QList<Edge<GraphNode>> children;

    // The component's manifest (loaded on first use; throws as the data's
    // manifest source does).
    DataModel::UnifiedPackageManifest* GetManifest() const override { return T::GetManifest(); }
    bool IsDisabled() const override { return T::IsDisabled(); }
    bool IsInstalled() const override { return T::IsInstalled(); }
    bool IsSelected() const override { return T::IsSelected(); }
    QList<const MetaVariables::IComponentGraphNode*> GetChildren() const override
    {
        QList<const MetaVariables::IComponentGraphNode*> nodes;
        nodes.reserve(children.size());
        for (const Edge<GraphNode>& edge : children) {
            nodes.append(edge.node);
        }
        return nodes;
    }
};

} // namespace ZolvaInstaller::InstallClient
