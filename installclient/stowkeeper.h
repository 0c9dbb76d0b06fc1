#pragma once

#include "datamodel/payload/check_sum.h"

#include <QList>
#include <QString>

#include <memory>

namespace ZolvaInstaller::DataModel {
class StowkeeperManifest;
}
namespace ZolvaInstaller::MetaVariables {
class MetaVariablesManager;
}
namespace ZolvaInstaller::StowkeeperCommon::DB {
class CacheDatabase;
}
namespace ZolvaInstaller::Core::Utils {
class StowkeeperInstance;
}

namespace ZolvaInstaller::InstallClient {

class Product;

// The installer's view of its back end: the back end's own signed manifest,
// its executable with the checksums it must match, and the installation
// cache database of the current instance, opened for reading (the back end
// alone writes it). Construction verifies all of it and writes nothing: a
// machine where nothing was installed has no database until a run that
// changes something makes it. No handle exists for a back end that fails.
class Stowkeeper {
public:
    // `configuredManifest` is the back-end entry of the installer manifest;
    // only its installation directory is read, and it is not kept.
    // `perMachine` takes the per-machine variant of every location, else the
    // variant of the role this process runs in. The variables manager is not
    // owned and must outlive the handle. Throws Core::CoreException (a
    // manifest that cannot be loaded or lists no executable with checksums,
    // an executable that fails its checksum, an unusable database location;
    // the reason is recorded as a user-interface error first), and the
    // exception of MetaVariables::Render for an unresolved location.
    Stowkeeper(DataModel::StowkeeperManifest* configuredManifest,
               MetaVariables::MetaVariablesManager* metaVariablesManager, const QString& instanceId, bool perMachine);
    virtual ~Stowkeeper();

    Stowkeeper(const Stowkeeper&) = delete;
    Stowkeeper& operator=(const Stowkeeper&) = delete;

    // The absolute path of the back-end executable.
    QString GetStowkeeperLocation() const { return stowkeeperLocation; }
    QList<DataModel::CheckSum> GetStowkeeperCheckSums() const { return stowkeeperCheckSums; }
    // The instance's unified-packages cache folder and database file, as the
    // manifest gives them (variables not resolved).
    QString GetUnifiedPackagesCachePath() const;
    QString GetDatabaseFilePath() const;
    // The database once its file exists (made by a run of this installer or
    // of another one), nullptr before: nothing is installed then. Owned by
    // the handle; once given, the same object stays for the handle's life.
    StowkeeperCommon::DB::CacheDatabase* GetDB() const;
    // The database for a run that changes something: its folder and file
    // (with the schema) are made when missing. Throws Core::CoreException
    // (recorded as a user-interface error first) and the database's
    // exceptions.
    StowkeeperCommon::DB::CacheDatabase* CreateDB();
    DataModel::StowkeeperManifest* GetManifest() const { return manifest.get(); }
    Core::Utils::StowkeeperInstance* GetStowkeeperInstance() const { return instance.get(); }

    // Sets whether the product is installed and, when the database records
    // it exactly once, its installation directory. A product recorded more
    // than once keeps its directory; an error line says how often it was
    // found. Without a database nothing is installed. The database's
    // exceptions pass on.
    void FillProductStatus(Product& product);

private:
    // Loads "stowkeeper.json" from the installation directory and takes its
    // executable; any failure is recorded and thrown as Core::CoreException.
    void LoadManifest();
    void VerifyExecutable() const;
    void CreateInstance(bool perMachine);
    // Resolves and checks the database's location; makes nothing.
    void PrepareDatabase();
    [[noreturn]] void FailDatabaseLocation(const QString& folder) const;

    std::unique_ptr<DataModel::StowkeeperManifest> manifest;
    MetaVariables::MetaVariablesManager* metaVariablesManager;
    QString dbFile;
    mutable std::unique_ptr<StowkeeperCommon::DB::CacheDatabase> db;
    QString stowkeeperLocation;
    QList<DataModel::CheckSum> stowkeeperCheckSums;
    QString installDir;
    QString instanceId;
    std::unique_ptr<Core::Utils::StowkeeperInstance> instance;
};

} // namespace ZolvaInstaller::InstallClient
