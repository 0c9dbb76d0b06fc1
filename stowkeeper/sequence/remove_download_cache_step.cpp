/*
 * Clears the package's folder out of the download cache after a chain of checks, each of which can
 * end the step with a log line and leave everything in place. The run's own database is asked
 * first, then the other instances, then the folder itself and its lock. QueryOf gathers what the
 * question about other instances needs. The package's folder is dealt with before the download
 * cache around it, because the outer one can only become empty that way.
 */
#include "stowkeeper/sequence/remove_download_cache_step.h"

#include "core/io/cache_folder_lock.h"
#include "core/io/cache_folder_record.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "core/utils/instance_locations.h"
#include "datamodel/documents/stowkeeper_manifest.h"
#include "datamodel/enum_texts.h"
#include "datamodel/package/unified_package_manifest.h"
#include "metavariables/meta_variables_manager.h"
#include "stowkeeper/data_manager.h"
#include "stowkeeper/sequence/download_cache_references.h"
#include "stowkeeper/sequence/step_data.h"

#include <QDir>
#include <QFileInfo>

namespace ZolvaInstaller::Stowkeeper::Sequence {

namespace {

using Core::Log;

// The location of this process's role, its names resolved through the
// package variables.
QString ForRole(const DataModel::RoleDependentData<QString>& location, MetaVariables::MetaVariablesManager& variables)
{
    return variables.ResolveAllNames(location.GetCurrent());
}

// Builds the question for IsDownloadCacheReferencedElsewhere from the registered identity, the
// package record and the variables. It changes nothing.
DownloadCacheQuery QueryOf(const DataManager& data)
{
    DownloadCacheQuery query;
    const StowkeeperCommon::DB::Component& identity = RegisteredIdentity(data);
    query.id = identity.GetId();
    query.version = identity.GetVersion();
    query.language = identity.GetLanguage();
    query.downloadCachePath = data.packageData.GetDownloadCachePath();
    // Empty when the run has no instance.
    query.ownInstanceId = data.instance ? data.instance->id : QString();
    query.installerCacheRoot = data.globalVariables->GetValue("InstallerCacheRootPath").toString();
    // The two locations come from the Stowkeeper manifest; without one, these fields keep their
    // defaults.
    if (data.stowkeeperManifest) {
        query.unifiedPackagesCacheDir =
            ForRole(data.stowkeeperManifest->GetUnifiedPackagesCacheLocation(), *data.packageVariables);
        query.databaseFile = ForRole(data.stowkeeperManifest->GetDatabaseLocation(), *data.packageVariables);
    }
    return query;
}

} // namespace

void RemoveDownloadCacheStep::Execute()
{
    const DataManager& data = *GetDataManager();
    const QString downloadCache = data.packageData.GetDownloadCachePath();
    if (downloadCache.isEmpty()) {
        Log::LogInfo("Download cache path is not specified. Nothing to remove.");
        return;
    }
    // Another registration in the run's own database settles the matter, so the query for the
    // other instances is not even built.
    if (IsPackageStillRegisteredHere(cacheDatabase, data)) {
        Log::LogInfo("Download cache is still needed by another registration of the package. Cannot be removed");
        return;
    }
    const DownloadCacheQuery query = QueryOf(data);
    Log::LogDebug(QString("originInstallerCachePath = '%1'").arg(query.installerCacheRoot));
    if (IsDownloadCacheReferencedElsewhere(query)) {
        Log::LogInfo("Download cache path is shared between instances. Cannot be removed");
        return;
    }
    // The path is made absolute once, and the lock, the record and the log all use that one form.
    // With a download cache "/var/dl" and an object id "pkg1" it is "/var/dl/pkg1". Throws
    // CoreException when the package manifest is not loaded.
    const QString folder =
        QFileInfo(Core::IO::JoinPath(downloadCache, LoadedUnifiedPackageManifest(data).GetObjectId())).absoluteFilePath();
    // Also true of a folder that does not exist, so a repeated removal ends here with a warning.
    if (!QFileInfo(folder).isDir()) {
        Log::LogWarning(QString("'%1' is not a directory. Will not be removed.").arg(folder));
        return;
    }
    // A run of another instance that installs from the same folder holds it
    // shared for as long as it reads it: then the folder stays.
    const Core::IO::CacheFolderLock lock = Core::IO::CacheFolderLock::ForRemoval(folder);
    if (!lock.IsHeld()) {
        Log::LogInfo(QString("'%1' is in use by another run; it stays.").arg(folder));
        return;
    }
    // The download cache may be a folder of the user's (their downloads, the
    // offline package itself): only what a run made there goes.
    Log::LogInfo(QString("Removing package'a download cache dir: '%1'").arg(folder));
    // The lock object lives to the end of Execute, so the record is read and the folder removed
    // within its lifetime.
    if (!Core::IO::CacheFolderRecord::IsRecorded(folder)) {
        Log::LogInfo(QString("'%1' was not made by a run of the installer; it stays.").arg(folder));
    } else if (Core::IO::CacheFolderRecord::Remove(folder)) {
        Log::LogInfo("Package'a download cache dir is removed.");
    } else {
        Log::LogWarning(QString("Unable to remove package'a download cache dir '%1'.").arg(folder));
    }
    Log::LogInfo(QString("Try to remove download cache dir if it is empty '%1'.").arg(downloadCache));
    // Tried even when the package's folder stayed. The download cache has a lock of its own, and
    // when it is not held or the removal does not succeed, the step ends without a further
    // message.
    const Core::IO::CacheFolderLock rootLock = Core::IO::CacheFolderLock::ForRemoval(downloadCache);
    if (rootLock.IsHeld() && Core::IO::CacheFolderRecord::Remove(downloadCache)) {
        Log::LogInfo(QString("'%1' is removed.").arg(downloadCache));
    }
}

void RemoveDownloadCacheStep::Rollback()
{
    // Execute keeps no copy of what it deletes, so there is nothing to restore from.
    Log::LogInfo(QString("Rollback for %1. Nothing to do.").arg(GetName()));
}

bool RemoveDownloadCacheStep::IsRollbackOnFailure() const
{
    return false;
}

} // namespace ZolvaInstaller::Stowkeeper::Sequence
