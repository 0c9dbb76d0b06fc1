#pragma once

#include "core/core_enums.h"
#include "core/version.h"
#include "datamodel/datamodel_enums.h"
#include "installclient/engine/filters/base_filter.h"

namespace ZolvaInstaller::StowkeeperCommon::DB {
class CacheDatabase;
}

namespace ZolvaInstaller::InstallClient {

// Finds the components of a product's graph that are installed already, from
// the cache database alone: each such node is marked installed, gets the
// folder it is installed in ("InstallDir", the directory lock flag, an empty
// "ProductLockDirectory") and is selected. A package's state manifest is a
// file the installer writes without a signature, so it never says what is
// installed nor where. In modify, repair and remove mode a component counts as
// installed only under the product of the root (the root itself under any
// product), and selecting it skips visible recommended dependencies.
//
// The walk follows enabled dependencies from the root and enters each node
// once per run; each node costs at most one database query.
class InstalledFilter final : public BaseFilter {
public:
    // Without a database (null) nothing is installed.
    InstalledFilter(ComponentGraph* graph, Core::InstallMode mode, StowkeeperCommon::DB::CacheDatabase* database);
    // Throws Core::CoreException when the root is no product (nothing is
    // changed then), and what the database or the type names of its rows
    // throw.
    void Execute() override;

private:
    Core::InstallMode mode;
    StowkeeperCommon::DB::CacheDatabase* database;
};

} // namespace ZolvaInstaller::InstallClient
