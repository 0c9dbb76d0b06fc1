#pragma once

#include "core/core_enums.h"
#include "database/db/component.h"
#include "database/db/package_record.h"
#include "database/db/product.h"
#include "database/package_status.h"
#include "stowkeeper/commandline/stowkeeper_command_line_parser.h"
#include "stowkeeper/real_action.h"

#include <QMap>
#include <QString>
#include <QStringList>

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
namespace ZolvaInstaller::StowkeeperCommon {
class Session;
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
    // What the destructor's saves came to, for the owner of the run, who
    // reads it after the data manager is gone: one line per manifest that
    // could not be saved (each also logged as an error).
    struct SaveReport {
        QStringList failures;
    };

    // Both variable managers exist, without parent; everything else is empty.
    DataManager();
    // Saves the session manifest (when a session was opened) and the shared
    // manifest (when LoadSharedManifest got past its first check). Never
    // throws; a save that fails is logged as an error and added to the save
    // report.
    ~DataManager();
    DataManager(const DataManager&) = delete;
    DataManager& operator=(const DataManager&) = delete;

    // Where the destructor reports failed saves.
    void SetSaveReport(std::shared_ptr<SaveReport> report) { saveReport = std::move(report); }

    // The back end's own manifest, read from `path` only when its detached
    // signature verifies for the bytes read (else Core::CoreException
    // "Signature verification failed." and nothing is stored); then the
    // version banner and the global variables (InitGlobalVars).
    void LoadStowkeeperManifest(const QString& path);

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
    // The shared manifest next to the instance's cache database. Without a
    // back-end manifest or an instance it only logs (and nothing is saved at
    // the end). A missing file starts a new shared manifest; a file that
    // cannot be read is first kept aside as "<name>.corrupt" with an error
    // line, and when even that fails the file stays untouched: the new
    // manifest is used but never written over it.
    void LoadSharedManifest();
    // Writes `sharedManifest` to `sharedManifestPath`, replacing the file at
    // once or not at all.
    Core::ReturnCode SaveSharedManifest() const;

    // Opens the session manifest of the id in the folder (Session), replacing
    // an earlier one.
    void InitSession(const QString& sessionId, const QString& folder);

    // The instance's unified-packages cache with its variables resolved.
    // Core::CoreException without an instance or when a name has no value.
    QString GetUnifiedPackagesCachePath() const;

    // Sets one plain global variable per "property" NAME=VALUE of the
    // command line; values are kept as literal text.
    void SetAdditionalParameters(const Core::CommandLine::StowkeeperCommandLineParser& parser);
    // The "property" values of the command line, by name.
    const QMap<QString, QString>& GetProperties() const { return properties; }

    void SetInstallDir(const QString& id, const QString& path);
    // The package variable "InstallDir" by look-up only (the global
    // variables included once they are the parent); a null text without a
    // value.
    QString GetInstallDir() const;

    void SetForcedAction(bool flag);
    bool IsForced() const { return forced; }
    void SetIgnoreInstallationErrors(bool flag);
    bool IsIgnoreInstallationErrors() const { return ignoreInstallationErrors; }

    std::shared_ptr<StowkeeperCommon::Session> session;

    // Decides realAction from requestedAction, the package status and the
    // records (stowkeeper/real_action_decision.cpp). A package that cannot
    // move (exe, msi, rpm) installed elsewhere for another product is
    // registered where it is: the installation directory is set to that one.
    // Exceptions of the decision pass through and realAction stays.
    void CalculateRealAction();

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

private:
    QMap<QString, QString> properties;

    void SaveAtEnd() noexcept;
    void ReportSaveFailure(const QString& text) noexcept;

    // False when an unreadable shared manifest could not be kept aside: the
    // file in its place must not be overwritten.
    bool sharedManifestWritable = true;
    std::shared_ptr<SaveReport> saveReport;
};

} // namespace ZolvaInstaller::Stowkeeper
