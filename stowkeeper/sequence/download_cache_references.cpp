/*
 * Answers whether a package's cached files are still needed, by searching the cache databases for
 * rows of the package. One function visits the other instances and compares the recorded download
 * cache folder; another asks the run's own database for remaining rows, under the identity that
 * RegisteredIdentity picks. The answers are plain booleans, and the databases are only queried
 * here.
 */
#include "stowkeeper/sequence/download_cache_references.h"

#include "core/log/log.h"
#include "core/utils/instance_locations.h"
#include "database/db/cache_database.h"
#include "datamodel/enum_texts.h"
#include "stowkeeper/data_manager.h"

#include <QDir>
#include <QFileInfo>

namespace ZolvaInstaller::Stowkeeper::Sequence {

using Core::Log;

bool IsDownloadCacheReferencedElsewhere(const DownloadCacheQuery& query)
{
    Core::Utils::LocationInstances instances{QDir(query.installerCacheRoot)};
    instances.InitializeStowkeeperInstances(QDir(query.unifiedPackagesCacheDir), QFileInfo(query.databaseFile));
    bool found = false;
    instances.Traverse([&](Core::Utils::BaseInstance* instance) {
        // The traversal is not stopped from here, so once a reference is found the remaining
        // visits return at once and open no further database.
        if (found) {
            return;
        }
        Log::LogDebug(QString("Traverse through instances to find a reference, processing: '%1'").arg(instance->id));
        if (instance->id == query.ownInstanceId) {
            Log::LogDebug("Skipping the current");
            return;
        }
        const auto* stowkeeperInstance = dynamic_cast<const Core::Utils::StowkeeperInstance*>(instance);
        if (stowkeeperInstance == nullptr) {
            Log::LogError(QString("Failed to get StowkeeperInstance '%1'").arg(instance->id));
            return;
        }
        const QString databaseFile = stowkeeperInstance->GetDatabaseFile();
        // Tested before the database is opened; a missing file counts as no reference from that
        // instance.
        if (!QFileInfo::exists(databaseFile)) {
            Log::LogWarning(QString("Database '%1' doesn't exist in instance '%2'").arg(databaseFile, instance->id));
            return;
        }
        StowkeeperCommon::DB::CacheDatabase database(databaseFile, Core::Database::OpenMode::Read);
        const QDir ownCache(query.downloadCachePath);
        for (const auto& row : database.GetComponentStateByObjectId(query.id, query.version, query.language)) {
            const QString recorded = std::get<3>(row).GetDownloadCachePath();
            // An empty path must be ruled out first, because QDir takes it for the working
            // directory. Comparing as QDir instead of text lets "/c/x" and "/c/x/" match.
            if (!recorded.isEmpty() && QDir(recorded) == ownCache) {
                Log::LogInfo(QString("Found a reference to download cache, instance: '%1'").arg(instance->id));
                found = true;
                return;
            }
        }
    });
    return found;
}

const StowkeeperCommon::DB::Component& RegisteredIdentity(const DataManager& data)
{
    // An empty type is not given to the mapper and counts as a component. The returned reference
    // points into `data` and must not outlive it.
    const bool product =
        !data.componentData.GetType().isEmpty() &&
        DataModel::ManifestTypeMapper::FromString(data.componentData.GetType()) == DataModel::ManifestType::product;
    return product ? data.productData : data.componentData;
}

// Call this after the run's own row is unregistered, or that row itself counts as a remaining
// owner. One row with the same id, version and language is enough for true.
bool IsPackageStillRegisteredHere(StowkeeperCommon::DB::CacheDatabase* database, const DataManager& data)
{
    if (database == nullptr) {
        return false;
    }
    const StowkeeperCommon::DB::Component& identity = RegisteredIdentity(data);
    const auto rows =
        database->GetComponentStateByObjectId(identity.GetId(), identity.GetVersion(), identity.GetLanguage());
    if (!rows.isEmpty()) {
        Log::LogInfo(QString("The package '%1' is still registered for %2 more owner(s) in this instance.")
                         .arg(identity.GetId())
                         .arg(rows.size()));
        return true;
    }
    return false;
}

} // namespace ZolvaInstaller::Stowkeeper::Sequence
