/*
 * Hand-filled test doubles for the installed-component lookup and the component graph. Tests set
 * the public fields, pass the objects on through their interfaces, and afterwards read back the
 * recorded queries or the child lookup counts. The graph owns its nodes, while the links between
 * them are plain pointers that the test sets.
 */
#pragma once

#include "core/core_exception.h"
#include "datamodel/manifest.h"
#include "metavariables/i_component_graph.h"
#include "metavariables/i_installed_components.h"

#include <QStringList>

#include <deque>

namespace ZolvaInstaller::Testing {

using MetaVariables::IComponentGraphNode;
using MetaVariables::InstalledComponentQuery;

// "id|version|language|product id|product version|product language".
inline QString Describe(const InstalledComponentQuery& query)
{
    // Empty fields keep their separators, so each field stays at the same position in the text.
    return QStringList{query.id,        query.version.ToString(),        query.language,
                       query.productId, query.productVersion.ToString(), query.productLanguage}
        .join('|');
}

// Answers with fixed folders and remembers what it was asked.
class FakeInstalledComponents final : public MetaVariables::IInstalledComponents {
public:
    QList<QString> GetInstallFolders(const InstalledComponentQuery& query) override
    {
        // Recorded before the failure check, so a query that ends in the exception is remembered
        // too.
        queries.append(query);
        if (failure) {
            throw Core::CoreException("database is locked");
        }
        return folders;
    }

    QList<QString> folders;
    bool failure = false;
    QList<InstalledComponentQuery> queries;
};

// A node of a hand-built graph.
struct FakeNode final : IComponentGraphNode {
    // A filled manifest stays hidden until hasManifest is set, which lets a node stand for a place
    // in the graph without a component.
    const DataModel::Manifest* GetManifest() const override { return hasManifest ? &manifest : nullptr; }
    bool IsDisabled() const override { return disabled; }
    bool IsInstalled() const override { return installed; }
    bool IsSelected() const override { return selected; }
    QList<const IComponentGraphNode*> GetChildren() const override
    {
        ++childLookups;
        return children;
    }

    DataModel::Manifest manifest;
    bool hasManifest = false;
    bool disabled = false;
    bool installed = false;
    bool selected = false;
    // Not owned: the nodes pointed to must outlive this one.
    QList<const IComponentGraphNode*> children;
    // Mutable because GetChildren() is const; it lets a test see how often this node was expanded.
    mutable int childLookups = 0;
};

struct FakeGraph final : MetaVariables::IComponentGraph {
    const IComponentGraphNode* GetRoot() const override { return root; }

    // Only creates the node; the caller still links it into a children list or makes it the root.
    // With an empty id there is no manifest, and version and language are ignored.
    FakeNode& Add(const QString& id = {}, const QString& version = "1.0", const QString& language = {})
    {
        FakeNode& node = nodes.emplace_back();
        if (!id.isEmpty()) {
            node.hasManifest = true;
            node.manifest.SetId(id);
            node.manifest.SetVersion(version);
            if (!language.isEmpty()) {
                node.manifest.SetLanguage(language);
            }
        }
        return node;
    }

    // A deque does not move its elements when growing at the end, so references returned by Add()
    // and pointers in children stay valid. A vector would break both.
    std::deque<FakeNode> nodes;
    const IComponentGraphNode* root = nullptr;
};

} // namespace ZolvaInstaller::Testing
