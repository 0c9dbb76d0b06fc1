#pragma once

#include "installclient/engine/component_graph.h"
#include "tests/support/in_memory_manifest_source.h"

#include <QMap>
#include <QString>

#include <memory>

namespace ZolvaInstaller::MetaVariables {
class MetaVariablesManager;
}

namespace ZolvaInstaller::Testing {

// A package's node pool over component manifests held in memory, described
// in a short notation, one statement per line:
//
//   P(product): A req; B rec hidden; X,Y rec mx=m
//   A: D req
//   B@2(visible group)
//
// A statement names a node (id, optionally "@version", default "1"; flags in
// parentheses: "visible", "group", "product") and, after ":", its
// dependencies in manifest order, separated by ";". A dependency lists one or
// more children separated by ",", then its type ("req", "rec", "opt"), then
// optionally "visible" or "hidden" (left out: not declared) and "mx=<group>",
// which puts the children into that mutually exclusive group. A child
// written with "@<range>" (as "M@[1,3)") depends on that range and is not
// created; a plain child depends on any version and is created at version 1
// when missing. Nodes are created in the pool as they are first named; the
// graph is not built.
class MemoryGraph {
public:
    explicit MemoryGraph(const QString& notation = {});
    ~MemoryGraph();
    MemoryGraph(const MemoryGraph&) = delete;
    MemoryGraph& operator=(const MemoryGraph&) = delete;

    // Adds the statements of `notation`; throws std::invalid_argument for a
    // statement it cannot read.
    void Add(const QString& notation);

    // Creates the node of a component (or returns the existing one).
    InstallClient::ComponentNode* AddComponent(const QString& id, const QString& version = "1",
                                               const QString& language = {});
    // Appends a dependency to the component's manifest.
    void AddDependency(InstallClient::ComponentNode* parent, const QString& childId, DataModel::DependencyType type,
                       int visible = InstallClient::DependencyData::notDeclared, const QString& range = {});

    // The node of `name` ("A" or "A@2"); throws std::out_of_range when there
    // is none.
    InstallClient::ComponentNode* Node(const QString& name) const;
    DataModel::UnifiedPackageManifest& Manifest(const QString& name) const;
    InMemoryManifestSource& Source(const QString& name) const;

    // A graph over this pool with `root` ("P" by default) as its root.
    InstallClient::ComponentGraph Graph(const QString& root = "P");

    // Fills every reached node's mutually exclusive peers from the groups
    // of their manifests, as the package model does after a build.
    void LinkMutuallyExclusiveGroups();

    // Disables a node (not installed) as a failed prerequisite does.
    void Disable(const QString& name);

    InstallClient::NodePool pool;
    std::shared_ptr<MetaVariables::MetaVariablesManager> packageVariables;

private:
    void AddStatement(const QString& statement);

    QMap<QString, InstallClient::ComponentNode*> nodes;     // "id@version"
    QMap<QString, InMemoryManifestSource*> sources;         // "id@version"
    QMap<QString, QString> latestName;                      // id -> "id@version" of the last added
};

// How many nodes of the pool carry the walk mark.
qsizetype ExploredCount(const InstallClient::NodePool& pool);

// The state dump lines of the graph's nodes without the header and the
// separators, as DumpGraphState writes them.
QStringList StateLines(InstallClient::ComponentGraph& graph);

} // namespace ZolvaInstaller::Testing
