// Which of the installer's and the back end's own locations the self
// remover may delete after a run. A location goes on the list only when
// nothing installed refers to it any more and when it is plainly one of
// them: an absolute, clean path without links, below the root it belongs
// to, never "/", the home folder or a top-level folder. Every path comes
// from this facade's own configuration, none from the command line.
#include "installclient/facade/installer.h"

#include "core/core_constants.h"
#include "core/io/file_queries.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "core/utils/instance_locations.h"
#include "database/db/cache_database.h"
#include "database/instance_set.h"
#include "datamodel/documents/installer_manifest.h"
#include "datamodel/documents/stowkeeper_manifest.h"
#include "installclient/package/application_cache_claim.h"
#include "installclient/package/back_end_folder.h"
#include "installclient/package/self_removal_mark.h"
#include "installclient/package/self_remover.h"
#include "installclient/stowkeeper.h"
#include "metavariables/meta_variables_manager.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace ZolvaInstaller::InstallClient {

using Core::Log;

namespace {

// The tables whose rows refer to the back end, in the order they are asked.
const QStringList backEndTables{"component", "component_owner", "package", "install_dir"};

// The path itself when it names an existing entry by an absolute, clean
// path without any link in it and is neither "/", a top-level folder nor
// `home`; empty otherwise, after a warning that names `key`.
QString PlainLocation(const QString& key, const QString& path, const QString& home)
{
    const auto refuse = [&](const QString& why) {
        Log::LogWarning(QString("Self-removal leaves '%1' ('%2') alone: %3").arg(key, path, why));
        return QString();
    };
    if (path.isEmpty() || path.contains('[') || !QDir::isAbsolutePath(path)) {
        return refuse("not an absolute, resolved path");
    }
    const QString cleaned = QDir::cleanPath(path);
    const QFileInfo info(cleaned);
    if (!info.exists() && !info.isSymLink()) {
        return refuse("it does not exist");
    }
    if (info.canonicalFilePath() != cleaned) {
        return refuse("it is reached through a symbolic link");
    }
    const QString canonicalHome = QFileInfo(home).canonicalFilePath();
    if (cleaned == "/" || cleaned.count('/') < 2 || cleaned == canonicalHome || cleaned == QDir::cleanPath(home)) {
        return refuse("it is the root, a top-level folder or the home folder");
    }
    return cleaned;
}

// Whether `path` lies strictly below the folder `root` (taken without links).
bool StrictlyBelow(const QString& path, const QString& root)
{
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    return !canonicalRoot.isEmpty() && path.startsWith(canonicalRoot + "/");
}

// The place of a folder that a self-removal cut short took, when it lies
// strictly below the folder `root` (which may be gone too) and the part of
// its path that is left is reached without links; empty otherwise. The
// folders above it that the removal emptied and left go once it is handed
// on.
QString TakenPlace(const QString& path, const QString& root)
{
    const QString cleaned = QDir::cleanPath(path);
    if (!QDir::isAbsolutePath(cleaned) || root.isEmpty() || !cleaned.startsWith(QDir::cleanPath(root) + "/")) {
        return QString();
    }
    QString existing = QFileInfo(cleaned).absolutePath();
    while (!QFileInfo::exists(existing)) {
        existing = QFileInfo(existing).absolutePath();
    }
    return QFileInfo(existing).canonicalFilePath() == existing ? cleaned : QString();
}

} // namespace

bool Installer::BackEndDatabaseIsEmpty() const
{
    StowkeeperCommon::DB::CacheDatabase* database = stowkeeperHandle ? stowkeeperHandle->GetDB() : nullptr;
    if (!database) {
        return false;
    }
    for (const QString& table : backEndTables) {
        if (database->GetRecordsCount(table) != 0) {
            return false;
        }
    }
    return true;
}

QString Installer::BackEndDatabaseFile(bool& resolved) const
{
    resolved = false;
    if (!stowkeeperHandle || !metaVariables) {
        return QString();
    }
    return Core::IO::GetAbsolutePath(
        metaVariables->ResolveAllNames(stowkeeperHandle->GetDatabaseFilePath(), resolved));
}

SelfRemover Installer::GetSelfRemover()
{
    const QString home =
        metaVariables ? metaVariables->ResolveAllNames("[" + Core::effectiveUserHomeVariableName + "]") : QString();
    SelfRemover remover(home);

    const DataModel::StowkeeperManifest* backEndManifest = stowkeeperHandle ? stowkeeperHandle->GetManifest() : nullptr;
    const std::pair<bool, const char*> checks[] = {
        {stowkeeperHandle != nullptr, "Failed to get stowkeeper object"},
        {metaVariables != nullptr, "Failed to get meta variables manager object"},
        {installerManifest != nullptr, "Failed to get installer manifest"},
        {backEndManifest != nullptr, "Failed to get stowkeeper manifest"},
        {currentInstance != nullptr, "Failed to get installer instance object"},
    };
    for (const auto& [passed, failure] : checks) {
        if (!passed) {
            Log::LogError(failure);
            return remover;
        }
    }

    const QString installerLocation =
        Core::IO::GetAbsolutePath(metaVariables->GetValue(Core::installerLocationVariableName).toString());
    if (metaVariables->GetValue(Core::installerLocationVariableName).toString().isEmpty()) {
        Log::LogError("Failed to get path to installer installation location (variable was not set)");
        return remover;
    }

    StowkeeperCommon::DB::CacheDatabase* database = stowkeeperHandle->GetDB();
    const QString installerId = installerManifest->GetId();
    bool databaseResolved = false;
    const QString databaseFile = BackEndDatabaseFile(databaseResolved);
    // Only a self-removal takes the database, and it leaves its mark naming
    // it: a database gone without that mark is no empty one.
    const bool databaseTaken =
        !database && databaseResolved && IsSelfRemovalMarked(installerId, installerLocation, databaseFile);
    if (!database && !databaseTaken) {
        Log::LogError("Failed to get current stowkeeper database");
        return remover;
    }
    StowkeeperCommon::InstanceSet others(locationInstances.get(), currentInstance.get());
    const bool referencedHere = database && !database->GetPackagesByInstallerId(installerId).isEmpty();
    if (referencedHere) {
        Log::LogInfo("Found a reference to Installer in the current database");
    }
    const bool referencedElsewhere = others.IsThereInstallerIdReference(installerId);
    if (referencedElsewhere) {
        Log::LogInfo("Found a reference to Installer between other databases");
    }
    const bool databaseEmpty = databaseTaken || BackEndDatabaseIsEmpty();
    if (!databaseEmpty) {
        Log::LogInfo("Found a reference to Stowkeeper in the current databse");
    }
    const bool backEndElsewhere = others.AreThereAnyRecords();
    if (backEndElsewhere) {
        Log::LogInfo("Found a reference to Stowkeeper between other databases");
    }

    remover.SetInstallerLocation(installerLocation);
    remover.SetInstallerExecutableFileName(
        metaVariables->GetValue(Core::installerExecutableFileVariableName).toString());
    const QList<DataModel::Payload> payloads = installerManifest->GetPayloads();
    remover.SetInstallerExecutableCheckSums(payloads.isEmpty() ? QList<DataModel::CheckSum>()
                                                               : payloads.first().GetCheckSums());
    remover.SetWorkingDirectory(installerLocation);
    // The removing copy reads it again once it holds the installer's lock.
    if (databaseResolved) {
        remover.SetDataBaseToCheck(databaseFile);
    }
    QStringList otherDatabases;
    others.TraverseOtherDb([&](StowkeeperCommon::DB::CacheDatabase* other, Core::Utils::BaseInstance*) {
        otherDatabases << Core::IO::GetAbsolutePath(other->GetDbLocation());
        return false;
    });
    remover.SetOtherDataBasesToCheck(otherDatabases);

    const auto append = [&](const QString& key, const QString& path) {
        if (!path.isEmpty()) {
            remover.AppendLocationToRemove(key, path);
        }
    };
    const auto plain = [&](const QString& key, const QString& path) { return PlainLocation(key, path, home); };
    const auto below = [&](const QString& key, const QString& path, const QString& root) {
        const QString location = plain(key, path);
        if (!location.isEmpty() && !StrictlyBelow(location, root)) {
            Log::LogWarning(
                QString("Self-removal leaves '%1' ('%2') alone: it is not below '%3'").arg(key, path, root));
            return QString();
        }
        return location;
    };

    if (!referencedHere && !referencedElsewhere) {
        // The removing copy takes exactly the files of the folder's signed
        // list: what else lies there stays.
        append("installerLocation", plain("installerLocation", installerLocation));
        // The application's own cache, never the user's cache folder itself,
        // and only when this installer made it.
        const QString applicationCache = below(
            "applicationCacheLocation",
            Core::IO::GetAbsolutePath(metaVariables->GetValue(Core::applicationCacheVariableName).toString()),
            QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation));
        if (!applicationCache.isEmpty() && !IsClaimedApplicationCache(applicationCache)) {
            Log::LogInfo(QString("Self-removal leaves the application cache '%1' alone: the installer did not make it")
                             .arg(applicationCache));
        } else {
            append("applicationCacheLocation", applicationCache);
        }
    }

    if (!referencedHere) {
        const QString cacheRoot = metaVariables->GetValue(Core::installerCacheRootPath).toString();
        bool resolved = false;
        const QString cache = Core::IO::GetAbsolutePath(metaVariables->ResolveAllNames(
            Core::IO::JoinPath(currentInstance->GetInstallerCacheDir(), installerId), resolved));
        if (resolved) {
            const bool taken =
                !QFileInfo::exists(cache) && IsSelfRemovalMarked(installerId, installerLocation, databaseFile);
            append("installerCacheLocation",
                   taken ? TakenPlace(cache, cacheRoot) : below("installerCacheLocation", cache, cacheRoot));
            int instances = 0;
            if (locationInstances) {
                locationInstances->Traverse([&](Core::Utils::BaseInstance*) { ++instances; });
            }
            const QString instancesFolder =
                locationInstances ? locationInstances->GetInstancesPath().path() : QString();
            if (currentInstance->IsDefault() && instances <= 1 && !instancesFolder.isEmpty() &&
                QFileInfo(instancesFolder).isDir()) {
                append("instancesLocation",
                       below("instancesLocation", Core::IO::GetAbsolutePath(instancesFolder), cacheRoot));
            }
        } else {
            Log::LogError(QString("Failed to resolve path to installer cache location: '%1'").arg(cache));
        }
    }

    if (databaseEmpty && !backEndElsewhere) {
        bool resolved = false;
        const QString folder = Core::IO::GetAbsolutePath(metaVariables->ResolveAllNames(
            backEndManifest->GetInstallationDirectory().GetPath().GetCurrent(), resolved));
        if (!resolved) {
            Log::LogError(QString("Failed to resolve path to stowkeeper installation location: '%1'").arg(folder));
        } else if (!IsBackEndFolder(folder)) {
            // Only a folder that really is the back end's goes.
            Log::LogWarning(QString("Self-removal leaves '%1' alone: it holds neither a signed back-end manifest nor "
                                    "the back end's signed file list")
                                .arg(folder));
        } else {
            append("stowkeeperLocation", plain("stowkeeperLocation", folder));
        }
    }

    if (databaseEmpty) {
        if (!databaseResolved) {
            Log::LogError(QString("Failed to resolve path to stowkeeper database location: '%1'").arg(databaseFile));
        } else {
            // Files, not links or folders, in the database's own folder.
            const QString location = plain("stowkeeperDataBaseLocation", databaseFile);
            if (!location.isEmpty() && QFileInfo(location).isFile()) {
                append("stowkeeperDataBaseLocation", location);
            }
            bool sharedResolved = false;
            const QString shared = Core::IO::GetAbsolutePath(metaVariables->ResolveAllNames(
                Core::IO::JoinPath(QFileInfo(databaseFile).path(), Core::sharedManifestFileName), sharedResolved));
            if (sharedResolved && QFileInfo::exists(shared)) {
                const QString sharedLocation = plain("stowkeeperSharedManifestLocation", shared);
                if (!sharedLocation.isEmpty() && QFileInfo(sharedLocation).isFile()) {
                    append("stowkeeperSharedManifestLocation", sharedLocation);
                }
            } else {
                Log::LogError(
                    QString("Failed to resolve path to stowkeeper shared manifest location: '%1'").arg(shared));
            }
        }
    }
    return remover;
}

} // namespace ZolvaInstaller::InstallClient
