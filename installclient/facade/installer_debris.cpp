// The download caches that runs cut short leave.
#include "installclient/facade/installer.h"

#include "core/core_exception.h"
#include "core/io/cache_folder_record.h"
#include "core/io/file_queries.h"
#include "core/io/replaceable_path.h"
#include "core/log/log.h"
#include "core/utils/instance_locations.h"
#include "core/utils/single_instance.h"
#include "database/db/cache_database.h"
#include "database/instance_set.h"
#include "datamodel/manifest.h"
#include "datamodel/package/unified_package_manifest.h"
#include "installclient/engine/component_graph.h"
#include "installclient/engine/graph_node.h"
#include "installclient/operations/ended_run_debris.h"
#include "installclient/package/product.h"
#include "installclient/stowkeeper.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

#include <unistd.h>

namespace ZolvaInstaller::InstallClient {

using Core::Log;

// Returns the refusal text when the download cache and the package folder overlap, and an empty
// string when the run may go on. Both folders are compared in resolved form, so two spellings of
// one folder count as the same.
QString Installer::DownloadCacheRefusal() const
{
    // Without a package path there is no folder to protect, and a download run is not held to this
    // rule.
    if (packagePath.isEmpty() || installMode == Core::InstallMode::Download) {
        return QString();
    }
    // The package path may name a folder or a file in it; for a file, the folder that holds it is
    // compared.
    const QFileInfo package(packagePath);
    const QString packageFolder =
        Core::IO::GetResolvedPath(package.isDir() ? package.absoluteFilePath() : package.absolutePath());
    const QString cache = Core::IO::GetResolvedPath(GetDownloadCacheLocation());
    // The added slash keeps siblings apart: "/opt/pkg2" is not below "/opt/pkg", while
    // "/opt/pkg/cache" is. The root already ends in a slash; a second one would match nothing.
    const auto below = [](const QString& folder, const QString& path) {
        return path.startsWith(folder == "/" ? folder : folder + "/");
    };
    // `below` is strict and misses equal folders, hence the separate comparison.
    if (cache.isEmpty() || (cache != packageFolder && !below(packageFolder, cache) && !below(cache, packageFolder))) {
        return QString();
    }
    return QString("The download cache '%1' is, holds or lies in the package folder '%2'. The package folder is only "
                   "read; choose a download cache outside it (--download-cache).")
        .arg(QDir::toNativeSeparators(cache), QDir::toNativeSeparators(packageFolder));
}

// Hands the sweep a predicate that tells whether a package's cache is still claimed: by this run's
// graph (only with `keepActiveProduct`), by this instance's database or by another instance's. The
// first claim ends the search.
void Installer::RemoveUnclaimedDownloadCaches(bool keepActiveProduct)
{
    StowkeeperCommon::DB::CacheDatabase* database = stowkeeperHandle ? stowkeeperHandle->GetDB() : nullptr;
    const QString downloadCache = GetDownloadCacheLocation();
    // A download-only run's folder holds what the user asked for, not a
    // cache, even when both are the same folder.
    if (downloadCache.isEmpty() || QDir(downloadCache) == QDir(GetDownloadLocation()) ||
        !Core::Utils::ApplicationInstance::InstallerInstance().EnsureSingle()) {
        // Also reached when another installer holds the lock, as its run may be filling these
        // folders now. The lock is asked for last, so a call with no cache to sweep does not take
        // it.
        return;
    }
    QSet<QString> runPackages;
    if (keepActiveProduct && activeProduct && activeProduct->GetGraph()) {
        ComponentGraph* graph = activeProduct->GetGraph();
        // Held to the end of this block only: the ids are copied into `runPackages`, so the sweep
        // itself runs without the graph's lock.
        const auto hold = LockGraph(graph);
        if (graph->pool) {
            graph->pool->Traverse([&runPackages](ComponentNode* node) {
                if (node->GetManifest()) {
                    runPackages.insert(node->GetManifest()->GetObjectId());
                }
            });
        }
    }
    StowkeeperCommon::InstanceSet others(locationInstances.get(), currentInstance.get());
    const QDir cache(downloadCache);
    const auto inUse = [&](const QString& id, const QString& version, const QString& language) {
        // The three parts are joined again because `runPackages` holds whole object ids.
        if (runPackages.contains(DataModel::Manifest::GenerateObjectId(id, version, language))) {
            return true;
        }
        try {
            // Without a database (a self-removal took it) nothing here claims it.
            if (database && !database->GetComponentStateByObjectId(id, version, language).isEmpty()) {
                return true;
            }
        } catch (const Core::CoreException& exception) {
            Log::LogWarning(QString("The download cache of '%1' stays: %2").arg(id, exception.GetReason()));
            // A failed query counts as a claim, since a deleted cache cannot be brought back while
            // a kept one can go in a later sweep.
            return true;
        }
        // Another instance's registration sharing this cache keeps it too;
        // one that cannot answer keeps it as well.
        return others.TraverseOtherDb([&](StowkeeperCommon::DB::CacheDatabase* other, Core::Utils::BaseInstance*) {
            for (const auto& state : other->GetComponentStateByObjectId(id, version, language)) {
                const QString recorded = std::get<StowkeeperCommon::DB::PackageRecord>(state).GetDownloadCachePath();
                // The registration counts only when it recorded this very folder. The check for
                // empty is needed because QDir takes an empty path as the working directory, which
                // could equal the cache.
                if (!recorded.isEmpty() && QDir(recorded) == cache) {
                    return true;
                }
            }
            return false;
        });
    };
    Operations::RemoveUnclaimedDownloadCaches(downloadCache, inUse);
}

// Goes from cheap checks to costly ones: the folder's replaceability, then a recorded run folder
// in it, then the database. Only when all three pass does the sweep ask for the installer's lock.
void Installer::RemoveRunFoldersFromACacheOfOthers()
{
    const QString downloadCache = GetDownloadCacheLocation();
    if (!stowkeeperHandle || downloadCache.isEmpty()) {
        return;
    }
    const QString reason = Core::IO::ReasonFolderToFillIsReplaceable(downloadCache, ::geteuid());
    if (reason.isEmpty()) {
        return;
    }
    const QDir cache(downloadCache);
    const QStringList folders = cache.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    // `none_of` is true for an empty list, so a missing or empty cache ends here too, before the
    // database is opened.
    if (std::none_of(folders.cbegin(), folders.cend(), [&cache](const QString& folder) {
            return Core::IO::CacheFolderRecord::IsRecorded(cache.filePath(folder));
        })) {
        return;
    }
    try {
        // Opened (for reading) only when there is a database: without one
        // nothing is registered here.
        stowkeeperHandle->GetDB();
    } catch (const Core::CoreException& exception) {
        Log::LogWarning(QString("The download cache '%1' stays as it is: the cache database cannot tell what is "
                                "registered: %2")
                            .arg(downloadCache, exception.GetReason()));
        return;
    }
    Log::LogInfo(QString("The download cache '%1' is not this user's alone (%2): what runs that ended left there "
                         "and nothing registers is removed.")
                     .arg(downloadCache, reason));
    // With false, packages of the active product get no protection of their own; only
    // registrations keep a folder.
    RemoveUnclaimedDownloadCaches(false);
}

} // namespace ZolvaInstaller::InstallClient
