#pragma once

#include <QString>

namespace ZolvaInstaller::StowkeeperCommon::DB {
class CacheDatabase;
class Component;
} // namespace ZolvaInstaller::StowkeeperCommon::DB

namespace ZolvaInstaller::Stowkeeper {
class DataManager;
}

namespace ZolvaInstaller::Stowkeeper::Sequence {

// Which package's rows to look for, and where this run's instance keeps its
// files.
struct DownloadCacheQuery {
    // The package's identity as its rows record it.
    QString id;
    QString version;
    QString language;
    // The download cache folder this run's package record names.
    QString downloadCachePath;
    // The run's own instance, which is not searched.
    QString ownInstanceId;
    // The installer cache root whose "instances" folder lists the instances.
    QString installerCacheRoot;
    // The back end's locations of the default instance (other instances keep
    // theirs below "instances/<id>" beside them).
    QString unifiedPackagesCacheDir;
    QString databaseFile;
};

// Whether another instance's cache database has a row of the package that
// names the same download cache folder. Instances without a database are
// skipped; a database that cannot be read throws its exception.
bool IsDownloadCacheReferencedElsewhere(const DownloadCacheQuery& query);

// The identity under which the run's package is registered: the product's
// for a product package, else the component's.
const StowkeeperCommon::DB::Component& RegisteredIdentity(const DataManager& data);

// Whether the run's own cache database still registers the package (its
// object id) for another product after this run's unregistration, or names
// the download cache folder in a row of the package: then the package's
// caches are still needed. False without a database.
bool IsPackageStillRegisteredHere(StowkeeperCommon::DB::CacheDatabase* database, const DataManager& data);

} // namespace ZolvaInstaller::Stowkeeper::Sequence
