#pragma once

#include "database/db/component.h"
#include "database/db/package_record.h"
#include "database/db/product.h"
#include "database/package_status.h"
#include "stowkeeper/commandline/stowkeeper_command_line_parser.h"
#include "stowkeeper/real_action.h"

#include <QString>

#include <memory>

namespace ZolvaInstaller::DataModel {
class SharedManifest;
class StowkeeperManifest;
class UnifiedPackageManifest;
} // namespace ZolvaInstaller::DataModel
namespace ZolvaInstaller::MetaVariables {
class MetaVariablesManager;
}
namespace ZolvaInstaller::Core::Utils {
class StowkeeperInstance;
}

namespace ZolvaInstaller::Stowkeeper {

// The state of one back-end run. The package processor creates one, fills it
// from the command line, the manifests and the cache database; the action and
// every step it runs read what they need from it. The members are public:
// the processor, the actions and the steps read them (and the processor
// writes the action, the records and the status) directly.
//
// Single-threaded: created, filled, read and destroyed on the back end's
// main thread.
class DataManager {
public:
    // Both variable managers exist, without parent; everything else is empty.
    DataManager();
    ~DataManager();
    DataManager(const DataManager&) = delete;
    DataManager& operator=(const DataManager&) = delete;

    // The package's unified-package manifest, read from `path` only when its
    // detached signature verifies for the bytes read (else
    // Core::CoreException "Signature verification failed." and nothing is
    // stored); errors of the loader pass through, with the path stored. Then
    // the package variables are set up (InitUnifiedPackageVars).
    void LoadUnifiedPackageManifest(const QString& path);
    // Makes the global variables the parent of the package variables and
    // sets "Payload" to the folder of the unified-package manifest.
    void InitUnifiedPackageVars();

    // Adds the standard-location searcher to the global variables.
    void InitGlobalVars();
    // Writes the version banner to the user log and the main log.
    void LogStowkeeperInfo() const;

    // A new instance for the id (empty: the default instance), with the
    // database file and unified-packages cache of the back end's manifest
    // for this process's role: per machine with administrator rights, per
    // user otherwise. Core::InvalidOperationException without a back-end
    // manifest.
    void InitStowkeeperInstance(const QString& instanceId);
    // The instance's unified-packages cache with its variables resolved.
    // Core::CoreException without an instance or when a name has no value.
    QString GetUnifiedPackagesCachePath() const;

    // Sets one plain global variable per "property" NAME=VALUE of the
    // command line; values are kept as literal text.
    void SetAdditionalParameters(const Core::CommandLine::StowkeeperCommandLineParser& parser);

    void SetInstallDir(const QString& id, const QString& path);
    // The package variable "InstallDir" by look-up only (the global
    // variables included once they are the parent); a null text without a
    // value.
    QString GetInstallDir() const;

    void SetForcedAction(bool flag);
    bool IsForced() const { return forced; }
    void SetIgnoreInstallationErrors(bool flag);
    bool IsIgnoreInstallationErrors() const { return ignoreInstallationErrors; }

    Core::CommandLine::RequestedAction requestedAction = Core::CommandLine::RequestedAction::None;
    RealAction realAction = RealAction::None;

    QString unifiedPackageManifestPath;
    QString stowkeeperManifestPath;
    QString sharedManifestPath;
    QString installDirId;

    std::shared_ptr<DataModel::StowkeeperManifest> stowkeeperManifest;
    std::shared_ptr<DataModel::UnifiedPackageManifest> unifiedPackageManifest;
    std::shared_ptr<DataModel::SharedManifest> sharedManifest;
    std::shared_ptr<Core::Utils::StowkeeperInstance> instance;

    std::shared_ptr<MetaVariables::MetaVariablesManager> globalVariables;
    std::shared_ptr<MetaVariables::MetaVariablesManager> packageVariables;

    StowkeeperCommon::DB::Component componentData;
    StowkeeperCommon::DB::Product productData;
    StowkeeperCommon::DB::PackageRecord packageData;
    StowkeeperCommon::PackageStatus packageStatus;

    bool forced = false;
    bool ignoreInstallationErrors = false;
};

} // namespace ZolvaInstaller::Stowkeeper
