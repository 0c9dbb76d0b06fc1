#include "database/package_status.h"

#include "database/db/cache_database.h"
#include "datamodel/package/unified_package_manifest.h"

namespace ZolvaInstaller::StowkeeperCommon {

void GetPackageInstallStatusFromCacheDatabase(DB::CacheDatabase& database, const QString& id, const QString& version,
                                              const QString& language, PackageStatus& status)
{
    status.states = database.GetComponentStateByObjectId(id, version, language);
    status.isInstalled = !status.states.isEmpty();
}

void GetPackageInstallStatusFromCacheDatabase(DB::CacheDatabase& database,
                                              const DataModel::UnifiedPackageManifest& manifest, PackageStatus& status)
{
    GetPackageInstallStatusFromCacheDatabase(database, manifest.GetId(), manifest.GetVersion().ToString(),
                                             manifest.GetLanguage(), status);
}

} // namespace ZolvaInstaller::StowkeeperCommon
