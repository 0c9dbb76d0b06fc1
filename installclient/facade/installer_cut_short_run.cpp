// What the next run of a command finishes when a run of it was killed after
// its work and before its end: the rerun finds nothing to do and refuses,
// but it first takes the installer's lock as every run does and completes
// the steps the killed run did not reach.
#include "installclient/facade/installer.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/io/atomic_file.h"
#include "core/io/file_queries.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "core/utils/instance_locations.h"
#include "core/utils/single_instance.h"
#include "datamodel/documents/installer_manifest.h"
#include "database/session.h"
#include "installclient/engine/unified_objects_pool.h"
#include "installclient/operations/ended_run_debris.h"
#include "installclient/package/package.h"
#include "installclient/package/self_removal_mark.h"
#include "metavariables/meta_variables_manager.h"

#include <QDir>
#include <QFileInfo>

namespace ZolvaInstaller::InstallClient {

using Core::Log;

QSet<QString> Installer::PathsLeftByKilledInstallations() const
{
    bool databaseResolved = false;
    const QString database = BackEndDatabaseFile(databaseResolved);
    if (!databaseResolved || database.isEmpty()) {
        return {};
    }
    return Operations::PathsLeftByKilledInstallations(
        Core::IO::JoinPath(QFileInfo(database).absolutePath(), Core::backEndScratchFolderName));
}

CutShortFinish Installer::FinishCutShortRun(Core::InstallMode mode)
{
    CutShortFinish finish;
    if (RefusedDuringRun("FinishCutShortRun")) {
        return finish;
    }
    RemoveRunFoldersFromACacheOfOthers();
    if (mode != Core::InstallMode::Install && mode != Core::InstallMode::Remove) {
        return finish;
    }
    bool databaseResolved = false;
    const QString database = BackEndDatabaseFile(databaseResolved);
    const bool databaseExists = databaseResolved && QFileInfo::exists(database);
    // A mark counts only when it names this installer's folder and database.
    const QString installerFolder =
        metaVariables ? Core::IO::GetAbsolutePath(metaVariables->GetValue(Core::installerLocationVariableName).toString())
                      : QString();
    const bool marked = databaseResolved && installerManifest && !installerFolder.isEmpty() &&
                        IsSelfRemovalMarked(installerManifest->GetId(), installerFolder, database);
    // Every run that changes something makes the database before its first
    // step, and only a self-removal (which leaves its mark) takes it: without
    // either, no run was ever cut short here, and a refused command writes
    // nothing (not even the lock).
    if (!databaseExists && !marked) {
        Log::LogInfo("<Installer> There is no cache database: no earlier run is left to finish.");
        return finish;
    }
    if (!Core::Utils::ApplicationInstance::InstallerInstance().EnsureSingle()) {
        Log::LogInfo("<Installer> Another installer holds the lock: what an earlier run left stays.");
        return finish;
    }
    // The killed run's session file: this process holds the lock, so no run
    // of the user is under way, and every session before this moment ended.
    StowkeeperCommon::Session::GenerateSessionId();
    Operations::RemoveStaleSessionFiles(StowkeeperCommon::Session::StableFolder());
    // A back end killed while it replaced the shared manifest: its next
    // write would take the temporary file, but no back end runs now.
    Core::IO::AtomicFile::RemoveAbandonedTemporaries(
        Core::IO::JoinPath(QFileInfo(database).path(), Core::sharedManifestFileName));
    if (mode == Core::InstallMode::Install) {
        // The product is registered: an install ended its work here and was
        // killed before (or while) its end saved the consent answer.
        SaveCutShortRunConsent();
        return finish;
    }
    const QString cache = currentInstance && installerManifest ? InstallerCacheFolder() : QString();
    // A removal killed after the unregistration of its product: the product
    // is no longer installed (this removal was refused for it), but its
    // caches, its copy and the end of the run are left.
    QList<const Package*> copiesTaken;
    int copiesFinished = 0;
    bool empty = !databaseExists;
    try {
        if (databaseExists) {
            copiesTaken = FinishRemovalsCutShortAfterUnregistration(cache, finish);
            copiesFinished = FinishCopiesBeingRemoved(cache, finish);
        }
        empty = empty || BackEndDatabaseIsEmpty();
    } catch (const Core::CoreException& exception) {
        Log::LogWarning(QString("<Installer> The cache database cannot tell what is registered: %1")
                            .arg(exception.GetReason()));
        RemoveAbandonedYopaConsentTemporaries();
        return finish;
    }
    // Only where this installer installed and then removed every product:
    // its cache folder, made by its installs, stays until its self-removal,
    // and the removal of a product takes the product's copy from it (a kill
    // there leaves a copy that no longer loads). A machine it never
    // installed on has no such folder; a copy that still loads (a run that
    // never registered, a cancelled one) keeps the installer. A self-removal
    // that began and was cut short, whatever it took already, left its mark.
    bool cachedPackageLoaded = false;
    if (packagesPool) {
        packagesPool->Traverse([&](Package* package) {
            cachedPackageLoaded = cachedPackageLoaded || (!copiesTaken.contains(package) &&
                                                          QDir::cleanPath(package->GetLocation()).startsWith(cache + "/"));
        });
    }
    const bool removedLast = QFileInfo(cache).isDir() && !cachedPackageLoaded;
    const bool lastRemoved = empty && !cache.isEmpty() && (removedLast || marked);
    if (copiesTaken.isEmpty() && copiesFinished == 0 && !lastRemoved) {
        // A removal refused with nothing left to finish gives no answer to
        // save.
        RemoveAbandonedYopaConsentTemporaries();
        return finish;
    }
    Log::LogInfo(lastRemoved
                     ? "<Installer> Nothing is registered any more: a removal cut short before its end is finished."
                     : "<Installer> A removal cut short after its unregistration is finished; other products stay.");
    SaveCutShortRunConsent();
    // The end of a removal sweeps the download caches that nothing claims.
    RemoveUnclaimedDownloadCaches(false);
    finish.selfRemovalDue = lastRemoved;
    return finish;
}

void Installer::SaveCutShortRunConsent()
{
    // Saved as the end of the run would have: the answer given to this run,
    // else the stored one (no answer stored is "No"). This also takes the
    // temporary file of a write that was cut short.
    if (yopaConsentStatus == YopaConsentStatus::Unknown) {
        LoadYopaConsentStatusFile();
    }
    SaveYopaConsentStatusFile();
}

} // namespace ZolvaInstaller::InstallClient
