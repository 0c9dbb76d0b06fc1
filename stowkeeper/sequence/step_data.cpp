/*
 * Gives steps one place to reach the loaded manifest and the package's cache folder, with a
 * missing manifest turned into an exception.
 */
#include "stowkeeper/sequence/step_data.h"

#include "core/core_exception.h"
#include "core/io/join_path.h"
#include "datamodel/package/unified_package_manifest.h"
#include "stowkeeper/data_manager.h"

namespace ZolvaInstaller::Stowkeeper::Sequence {

const DataModel::UnifiedPackageManifest& LoadedUnifiedPackageManifest(const DataManager& dataManager)
{
    if (!dataManager.unifiedPackageManifest) {
        throw Core::CoreException("Unified package manifest is not loaded.");
    }
    // Refers to the data manager's own manifest, so it must not be used after that is replaced or
    // gone.
    return *dataManager.unifiedPackageManifest;
}

QString PackageCacheFolder(const DataManager& dataManager)
{
    return Core::IO::JoinPath(dataManager.GetUnifiedPackagesCachePath(),
                              LoadedUnifiedPackageManifest(dataManager).GetObjectId());
}

} // namespace ZolvaInstaller::Stowkeeper::Sequence
