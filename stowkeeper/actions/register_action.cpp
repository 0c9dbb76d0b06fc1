/*
 * Writes the run's package to the cache database as a product or a component, choosing by the type
 * in the package manifest.
 */
#include "stowkeeper/actions/register_action.h"

#include "core/log/log.h"
#include "database/db/cache_database.h"
#include "datamodel/package/unified_package_manifest.h"
#include "stowkeeper/data_manager.h"

namespace ZolvaInstaller::Stowkeeper {

void RegisterAction::Execute()
{
    Core::Log::LogInfo("Registering installed unified package.");
    DataManager& data = *GetDataManager();
    const StowkeeperCommon::DB::InstallDir installDir(data.installDirId, data.GetInstallDir(), 0);
    // Without a manifest the test fails before GetType() is reached, so the package is recorded as
    // a component under productData.
    if (data.unifiedPackageManifest && data.unifiedPackageManifest->GetType() == DataModel::ManifestType::product) {
        GetDB()->PutProduct(data.productData, installDir, data.packageData);
    } else {
        GetDB()->PutComponent(data.componentData, data.productData, installDir, data.packageData);
    }
    Core::Log::LogInfo("Unified package is registered.");
}

} // namespace ZolvaInstaller::Stowkeeper
