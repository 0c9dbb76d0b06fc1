#pragma once

#include <QString>

namespace ZolvaInstaller::DataModel {
class UnifiedPackageManifest;
} // namespace ZolvaInstaller::DataModel

namespace ZolvaInstaller::Stowkeeper {
class DataManager;
} // namespace ZolvaInstaller::Stowkeeper

// What several steps read of the run's data manager.
namespace ZolvaInstaller::Stowkeeper::Sequence {

// The loaded unified-package manifest; CoreException "Unified package
// manifest is not loaded." without one.
const DataModel::UnifiedPackageManifest& LoadedUnifiedPackageManifest(const DataManager& dataManager);

// The package's folder in the instance's unified-packages cache: the cache
// folder joined with the package's object id. Throws what
// DataManager::GetUnifiedPackagesCachePath throws.
QString PackageCacheFolder(const DataManager& dataManager);

} // namespace ZolvaInstaller::Stowkeeper::Sequence
