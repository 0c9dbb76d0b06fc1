#pragma once

#include "stowkeeper/database_lock.h"
#include "stowkeeper/real_action.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace ZolvaInstaller::Core::CommandLine {
class StowkeeperCommandLineParser;
}
namespace ZolvaInstaller::Core::Database {
enum class OpenMode;
}
namespace ZolvaInstaller::DataModel {
class UnifiedPackageManifest;
}
namespace ZolvaInstaller::Core::Sequence {
class IAction;
}
namespace ZolvaInstaller::StowkeeperCommon::DB {
class CacheDatabase;
class InstalledComponentFolders;
} // namespace ZolvaInstaller::StowkeeperCommon::DB

namespace ZolvaInstaller::Stowkeeper {

class DataManager;

// Drives one back-end run after its command line was validated: loads the
// back end's own manifest, instance and shared manifest, fills the run's data
// manager from the command line, the package's manifest and the cache
// database, decides the real action and runs the action object of it.
// Every failure is thrown (Core::CoreException or a subclass).
class PackageProcessor {
public:
    using ActionFactory = std::function<std::unique_ptr<Core::Sequence::IAction>(
        DataManager* dataManager, StowkeeperCommon::DB::CacheDatabase* database)>;
    // The action object of each real action that has one (None has none).
    static const std::map<RealAction, ActionFactory> actionFactories;

    // Creates the data manager and gives the proxy variables a scheme.
    PackageProcessor();
    // Closes the database, then releases the data manager (which saves the
    // session and the shared manifest), then the database lock.
    ~PackageProcessor();
    PackageProcessor(const PackageProcessor&) = delete;
    PackageProcessor& operator=(const PackageProcessor&) = delete;

    // Takes the lock beside the database first when the database is opened
    // to write; throws when another run holds it or it cannot be taken.
    void OpenCacheDatabase(Core::Database::OpenMode mode);
    // The back end's manifest beside the application bundle.
    void LoadStowkeeperManifest();
    void InitStowkeeperInstance(const QString& instanceId);
    // Takes the database lock first (see OpenCacheDatabase).
    void LoadSharedManifest();
    // `chooseLogFolder`: no usable "log-dir" was given, so the manifest's
    // log-folder prefix applies.
    void Initialize(const Core::CommandLine::StowkeeperCommandLineParser& parser, bool chooseLogFolder);
    // Decides the real action and runs its action object.
    void Execute();

    DataManager& GetDataManager() const { return *dataManager; }

private:
    void InitializeProductData(const Core::CommandLine::StowkeeperCommandLineParser& parser);
    void InitializePackageData(const Core::CommandLine::StowkeeperCommandLineParser& parser);
    void InitializeComponentData(const Core::CommandLine::StowkeeperCommandLineParser& parser);
    void CheckInstallDir(const QString& installDir, const QString& installDirId);
    void LoadUnifiedPackageManifest(const Core::CommandLine::StowkeeperCommandLineParser& parser);
    // Refuses (and forgets) a loaded manifest that is not of the component
    // the command line names, when it names one.
    void CheckManifestIsOfTheComponentAskedFor(const Core::CommandLine::StowkeeperCommandLineParser& parser,
                                               const DataModel::UnifiedPackageManifest& manifest,
                                               const QString& path);
    void QueryPackageStatus(const Core::CommandLine::StowkeeperCommandLineParser& parser);
    void InitializeFromRegistrations();
    void LoadManifestFromCacheFolders();
    void ApplyLogId(const QString& id);
    // A removal with nothing registered: deletes the caches of the package
    // that an earlier removal, cut short after its unregistration, left.
    void FinishInterruptedRemoval();
    // The instance's database file, its names resolved.
    QString DatabaseFile() const;

    // First, so that it is released last: after the database is closed and
    // the data manager saved what the run changed.
    DatabaseLock databaseLock;
    std::shared_ptr<DataManager> dataManager;
    QString ownManifestFileName;
    std::unique_ptr<StowkeeperCommon::DB::CacheDatabase> database;
    // The database as the installed-package searchers see it; lives as long
    // as the database.
    std::unique_ptr<StowkeeperCommon::DB::InstalledComponentFolders> installedComponents;
};

} // namespace ZolvaInstaller::Stowkeeper
