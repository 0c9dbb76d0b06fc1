#pragma once

#include "core/core_enums.h"
#include "core/version.h"
#include "datamodel/datamodel_enums.h"
#include "installclient/engine/filters/base_filter.h"

#include <QMap>
#include <QPair>
#include <QString>

namespace ZolvaInstaller::StowkeeperCommon::DB {
class CacheDatabase;
}

namespace ZolvaInstaller::DataModel {
class StateManifest;
}

namespace ZolvaInstaller::InstallClient {

// Finds the components of a product's graph that are installed already, from
// the cache database and then the package's state manifest: each such node
// is marked installed, gets the folder it is installed in ("InstallDir", the
// directory lock flag, an empty "ProductLockDirectory") when one is known,
// and is selected. In modify, repair and remove mode a component counts as
// installed only under the product of the root (the root itself under any
// product), and selecting it skips visible recommended dependencies.
//
// The walk follows enabled dependencies from the root and enters each node
// once per run; each node costs at most one database query.
class InstalledFilter final : public BaseFilter {
public:
    // `database` and `stateManifest` may be null.
    InstalledFilter(ComponentGraph* graph, Core::InstallMode mode, StowkeeperCommon::DB::CacheDatabase* database,
                    const DataModel::StateManifest* stateManifest);
    // Throws Core::CoreException when the root is no product (nothing is
    // changed then), and what the database or the type names of its rows
    // throw.
    void Execute() override;

private:
    using StateEntry = QPair<DataModel::InstallationState, QString>;
    // id -> version -> language -> (state, folder)
    using StateIndex = QMap<QString, QMap<Core::Version, QMap<QString, StateEntry>>>;

    Core::InstallMode mode;
    StowkeeperCommon::DB::CacheDatabase* database;
    const DataModel::StateManifest* stateManifest;
    StateIndex stateIndex;
};

} // namespace ZolvaInstaller::InstallClient
