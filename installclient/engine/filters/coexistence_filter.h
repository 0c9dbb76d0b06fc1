#pragma once

#include "installclient/engine/component_graph.h"
#include "installclient/engine/filters/base_filter.h"

#include <QList>

namespace ZolvaInstaller::StowkeeperCommon::DB {
class CacheDatabase;
}

namespace ZolvaInstaller::InstallClient {

// Compares every component of the graph that is not installed with what the
// cache database records: the installed versions of the same id below and
// above its own, the installed components and products its upgrade rules
// replace, and, when a higher version is installed and an applying rule
// forbids downgrades, the component is deselected and disabled (downgrade
// prevention) and its parents' dependencies that accept an installed higher
// version are cut. Children are handled before parents, each node once;
// without database nothing happens.
class CoexistenceFilter final : public BaseFilter {
public:
    // `database` may be null.
    CoexistenceFilter(ComponentGraph* graph, StowkeeperCommon::DB::CacheDatabase* database);
    // Throws what the database, a version text or a type name of its rows
    // throws; the walk's marks are cleared on every exit.
    void Execute() override;

private:
    void Process(ComponentNode& node);

    StowkeeperCommon::DB::CacheDatabase* database;
};

// The installed components and products that the node's upgrade rules
// match, one record per rule and matching row, in rule and row order. The
// node must have a manifest and `database` must not be null.
QList<UpgradableComponentData> GetComponentsToUpgrade(const ComponentNode& node,
                                                      StowkeeperCommon::DB::CacheDatabase& database);

} // namespace ZolvaInstaller::InstallClient
