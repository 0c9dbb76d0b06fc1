#pragma once

#include "core/core_enums.h"
#include "datamodel/prerequisites/prerequisites.h"
#include "installclient/engine/filters/base_filter_action.h"
#include "prerequisites/prerequisite_result.h"

#include <QString>

namespace ZolvaInstaller::StowkeeperCommon::DB {
class CacheDatabase;
}

namespace ZolvaInstaller::MetaVariables {
class MetaVariablesManager;
}

namespace ZolvaInstaller::InstallClient {

class IFilterPackage;

// The default filters of a product in the install, modify, repair or remove
// mode: one sequence over the graph that resets it, runs the searchers,
// (install only) selects by default, settles the installation folders, the
// installed state, the folder locks, (not remove) the coexistence rules,
// the product's after-loading prerequisites (results into `results`), the
// IDE data, (not remove) the install conditions and the sizes. The graph's
// lock is held for the whole run. Nothing is caught: a failing filter stops
// the sequence, which throws "Sequence execution failed."; then the closing
// line is not logged. Pointers are not owned; the package, database and
// results may be null.
class PackageFilterAction : public BaseFilterAction {
public:
    PackageFilterAction(ComponentGraph* graph, IFilterPackage* package,
                        StowkeeperCommon::DB::CacheDatabase* database, const QString& installerCacheFolder,
                        const QString& unifiedPackagesCacheFolder, const QString& downloadCacheFolder,
                        const DataModel::PreRequisites& prerequisites,
                        PreRequisiteManager::ExecutedPrerequisites* results,
                        MetaVariables::MetaVariablesManager* manager);

protected:
    void Run(Core::InstallMode mode);

    IFilterPackage* package;
    StowkeeperCommon::DB::CacheDatabase* database;
    QString installerCacheFolder;
    QString unifiedPackagesCacheFolder;
    QString downloadCacheFolder;
    DataModel::PreRequisites prerequisites;
    PreRequisiteManager::ExecutedPrerequisites* results;
    MetaVariables::MetaVariablesManager* manager;
};

// The pipelines of the four modes.
class InstallFilterAction final : public PackageFilterAction {
public:
    using PackageFilterAction::PackageFilterAction;
    void Execute() override { Run(Core::InstallMode::Install); }
};

class ModifyFilterAction final : public PackageFilterAction {
public:
    using PackageFilterAction::PackageFilterAction;
    void Execute() override { Run(Core::InstallMode::Modify); }
};

class RepairFilterAction final : public PackageFilterAction {
public:
    using PackageFilterAction::PackageFilterAction;
    void Execute() override { Run(Core::InstallMode::Repair); }
};

class RemoveFilterAction final : public PackageFilterAction {
public:
    using PackageFilterAction::PackageFilterAction;
    void Execute() override { Run(Core::InstallMode::Remove); }
};

} // namespace ZolvaInstaller::InstallClient
