#pragma once

#include <QList>

namespace ZolvaInstaller::DataModel {
class Manifest;
}

namespace ZolvaInstaller::MetaVariables {

// One node of a product's component graph, as the graph searcher reads it.
// The states are read at the moment of the call.
class IComponentGraphNode {
public:
    // The header of the node's unified-package manifest, or null when the
    // node has none.
    virtual const DataModel::Manifest* GetManifest() const = 0;
    virtual bool IsDisabled() const = 0;
    virtual bool IsInstalled() const = 0;
    virtual bool IsSelected() const = 0;
    // The nodes the node's child edges lead to, in the order the edges were
    // added; a null entry stands for an edge without a node.
    virtual QList<const IComponentGraphNode*> GetChildren() const = 0;

protected:
    ~IComponentGraphNode() = default;
};

// A product's component graph. The engine, which sits above the
// meta-variables, implements this and hands it to the searcher factory; it
// keeps the graph alive as long as the searchers may be asked. The graph may
// hold cycles.
class IComponentGraph {
public:
    // The root node; null for an empty graph.
    virtual const IComponentGraphNode* GetRoot() const = 0;

protected:
    ~IComponentGraph() = default;
};

} // namespace ZolvaInstaller::MetaVariables
