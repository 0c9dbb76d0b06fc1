#pragma once

#include "database/db/component_state.h"

#include <QString>

namespace ZolvaInstaller::DataModel {
class UnifiedPackageManifest;
}
namespace ZolvaInstaller::MetaVariables {
class MetaVariablesManager;
}

namespace ZolvaInstaller::StowkeeperCommon {

namespace DB {
class CacheDatabase;
}

// Whether a package is installed, and the registrations behind the answer.
struct PackageStatus {
    // Every registration of the package's exact id, version and language.
    DB::ComponentStates states;
    // The answer; read this, not the number of registrations.
    bool isInstalled = false;
};

// The database step: replaces the registrations of the status with those of
// exactly this id, version and language, and answers installed when there is
// one.
void GetPackageInstallStatusFromCacheDatabase(DB::CacheDatabase& database, const QString& id, const QString& version,
                                              const QString& language, PackageStatus& status);
// The same with the manifest's id, version and language.
void GetPackageInstallStatusFromCacheDatabase(DB::CacheDatabase& database,
                                              const DataModel::UnifiedPackageManifest& manifest, PackageStatus& status);

// The detect-condition step: a condition that evaluates sets the answer; an
// empty or failing one leaves the answer of the database step. The
// registrations stay as they are.
void GetPackageInstallStatusFromDetectCondition(const DataModel::UnifiedPackageManifest& manifest,
                                                MetaVariables::MetaVariablesManager& variables, PackageStatus& status);
// The back end's last step: the detect condition, then msi and rpm packages
// are never installed.
void UpdatePackageInstallStatus(const DataModel::UnifiedPackageManifest& manifest,
                                MetaVariables::MetaVariablesManager& variables, PackageStatus& status);

} // namespace ZolvaInstaller::StowkeeperCommon
