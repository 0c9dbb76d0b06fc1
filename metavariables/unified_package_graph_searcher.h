#pragma once

#include "core/version_range.h"
#include "metavariables/i_searcher.h"

namespace ZolvaInstaller::MetaVariables {

class IComponentGraph;
class IComponentGraphNode;

// Tells whether a unified package is part of the component graph of the
// product being worked on, and whether its node is enabled, installed or
// selected. For every id X the searcher answers X, X_IsEnabled,
// X_IsInstalled and X_IsSelected; the names are updatable, so they are asked
// again after the selection changed.
class UnifiedPackageGraphSearcher final : public ISearcher {
public:
    // `graph` is not owned and may be null; its owner keeps it alive as long
    // as the searcher may be asked.
    UnifiedPackageGraphSearcher(MetaVariablesManager* manager, const QList<QString>& ids, const QString& name,
                                const Core::VersionRange& version, const QString& language,
                                const IComponentGraph* graph);

    // Exactly one entry under the requested name, a bool: for the node found
    // first in a depth-first walk from the root (each node before its
    // children, children in order, every node once even when the graph has
    // cycles), true for the plain id, or the node's state for a name ending
    // in "_IsEnabled", "_IsInstalled" or "_IsSelected"; false when no node
    // matches.
    QHash<QString, QVariant> Execute(const QString& name) override;

private:
    // The first matching node, or null.
    const IComponentGraphNode* Find(const IComponentGraphNode* root) const;
    bool Matches(const IComponentGraphNode& node) const;

    QString name;
    Core::VersionRange version;
    QString language;
    const IComponentGraph* graph;
};

} // namespace ZolvaInstaller::MetaVariables
