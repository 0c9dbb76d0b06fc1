/*
 * Deletes the package's cache folder and then tries the cache root above it, in that order because
 * the root can go only once it is empty. Problems with deleting are logged and not thrown, so the
 * step runs on to its end.
 */
#include "stowkeeper/sequence/remove_package_cache_step.h"

#include "core/log/log.h"
#include "stowkeeper/data_manager.h"
#include "stowkeeper/sequence/download_cache_references.h"
#include "stowkeeper/sequence/folder_removal.h"
#include "stowkeeper/sequence/step_data.h"

#include <QDir>

namespace ZolvaInstaller::Stowkeeper::Sequence {

using Core::Log;

void RemovePackageCacheStep::Execute()
{
    Log::LogInfo(QString("Starting step '%1'.").arg(GetName()));
    const DataManager& data = *GetDataManager();
    // Worked out before the registration check because the message there names it. It throws when
    // the manifest is not loaded, before anything is deleted.
    const QString folder = PackageCacheFolder(data);
    if (IsPackageStillRegisteredHere(cacheDatabase, data)) {
        Log::LogInfo(QString("<RemovePackageCacheStep>: '%1' is kept: the package is still registered.").arg(folder));
        return;
    }
    Log::LogInfo(QString("<RemovePackageCacheStep>: Unified package cache location is '%1'.").arg(folder));
    if (!QFileInfo::exists(folder)) {
        Log::LogInfo(QString("<RemovePackageCacheStep>: '%1' does not exist.").arg(folder));
    } else if (!RemoveFolderTree(folder)) {
        Log::LogError(QString("<RemovePackageCacheStep>: failed to remove '%1' ").arg(folder));
    } else {
        Log::LogInfo(QString("<RemovePackageCacheStep>: '%1' is removed.").arg(folder));
    }
    const QString cacheRoot = data.GetUnifiedPackagesCachePath();
    Log::LogInfo(QString("<RemovePackageCacheStep>: try to remove '%1'.").arg(cacheRoot));
    // rmdir deletes only an empty folder, so the folders of other packages keep the root in place.
    // That is an ordinary outcome and is not logged.
    if (QDir().rmdir(cacheRoot)) {
        Log::LogInfo(QString("<RemovePackageCacheStep>: '%1' is removed.").arg(cacheRoot));
    }
    Log::LogInfo(QString("Step '%1' completed.").arg(GetName()));
}

void RemovePackageCacheStep::Rollback() {}

bool RemovePackageCacheStep::IsRollbackOnFailure() const
{
    return false;
}

} // namespace ZolvaInstaller::Stowkeeper::Sequence
