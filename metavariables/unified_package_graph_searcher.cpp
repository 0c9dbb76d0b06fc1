/*
 * Looks up one package, given by name, version range and language, in the component graph and
 * turns the node it finds into a bool. The constructor registers four variable names per id.
 * Execute picks the answer by the suffix of the requested name, while Find walks the graph and
 * Matches compares the manifest of each node visited. No result is kept between calls, so a later
 * request sees the graph as it is then.
 */
#include "metavariables/unified_package_graph_searcher.h"

#include "core/core_constants.h"
#include "core/log/log.h"
#include "datamodel/manifest.h"
#include "metavariables/i_component_graph.h"

#include <QSet>

#include <algorithm>

namespace ZolvaInstaller::MetaVariables {

UnifiedPackageGraphSearcher::UnifiedPackageGraphSearcher(MetaVariablesManager* manager, const QList<QString>& ids,
                                                         const QString& name, const Core::VersionRange& version,
                                                         const QString& language, const IComponentGraph* graph)
    : ISearcher(manager, QStringLiteral("UnifiedPackageGraphSearcher")), name(name), version(version),
      language(language), graph(graph)
{
    QList<QString> names;
    for (const QString& id : ids) {
        names << id << id + Core::nodeIsEnabledSuffix << id + Core::nodeIsInstalledSuffix
              << id + Core::nodeIsSelectedSuffix;
    }
    AddSupportedVariables(names, true);
}

QHash<QString, QVariant> UnifiedPackageGraphSearcher::Execute(const QString& requested)
{
    LogCalled(requested);
    // The false entry is set first, so each early return below still answers under the requested
    // name.
    QHash<QString, QVariant> result{{requested, false}};
    if (!graph) {
        Core::Log::LogWarning("<MetaVariablesManager> Can't execute UnifiedPackageGraphSearcher, because pointer to "
                              "graph is nullptr.");
        return result;
    }
    const IComponentGraphNode* root = graph->GetRoot();
    if (!root) {
        Core::Log::LogWarning("<MetaVariablesManager> Can't execute UnifiedPackageGraphSearcher, because pointer to "
                              "graph root is nullptr.");
        return result;
    }
    const IComponentGraphNode* node = Find(root);
    if (!node) {
        Core::Log::LogWarning(QString("<MetaVariablesManager> Component named '%1' is not found!").arg(name));
        return result;
    }
    // A request without one of the suffixes keeps true, as finding the node is already the answer.
    bool value = true;
    if (requested.endsWith(Core::nodeIsEnabledSuffix)) {
        value = !node->IsDisabled();
    } else if (requested.endsWith(Core::nodeIsInstalledSuffix)) {
        value = node->IsInstalled();
    } else if (requested.endsWith(Core::nodeIsSelectedSuffix)) {
        value = node->IsSelected();
    }
    // Replaces the false entry from above, since QHash::insert keeps one value per key.
    result.insert(requested, value);
    return result;
}

const IComponentGraphNode* UnifiedPackageGraphSearcher::Find(const IComponentGraphNode* root) const
{
    // Depth first, each node before its children: the children go on the
    // stack in reverse so that the first child is taken next. A node met
    // again (through another parent or a cycle) had its whole subtree
    // searched already.
    QList<const IComponentGraphNode*> pending{root};
    QSet<const IComponentGraphNode*> visited;
    while (!pending.isEmpty()) {
        const IComponentGraphNode* node = pending.takeLast();
        if (!node || visited.contains(node)) {
            continue;
        }
        visited.insert(node);
        if (Matches(*node)) {
            return node;
        }
        const QList<const IComponentGraphNode*> children = node->GetChildren();
        // With children A, B, C the stack receives C, B, A, and takeLast returns A next. Null
        // children are pushed too and dropped when taken.
        std::for_each(children.crbegin(), children.crend(),
                      [&pending](const IComponentGraphNode* child) { pending.append(child); });
    }
    return nullptr;
}

// A node without a manifest does not match, but its children are still searched. Name and language
// are compared exactly, including case.
bool UnifiedPackageGraphSearcher::Matches(const IComponentGraphNode& node) const
{
    const DataModel::Manifest* manifest = node.GetManifest();
    return manifest && manifest->GetId() == name && version.MatchRange(manifest->GetVersion()) &&
           manifest->GetLanguage() == language;
}

} // namespace ZolvaInstaller::MetaVariables
