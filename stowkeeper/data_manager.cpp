/*
 * Builds up the state of one back-end run and saves its manifests when the run's DataManager is
 * destroyed. The back end's manifest comes first, since the instance takes its database and cache
 * locations from it; the shared manifest needs both and lies beside the database. Locations are
 * stored with their variables unresolved and resolved when a path is needed. Package variables
 * fall back on the global ones once InitUnifiedPackageVars has linked the two managers.
 */
#include "stowkeeper/data_manager.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "core/utils/instance_locations.h"
#include "core/utils/user_identity.h"
#include "core/version.h"
#include "datamodel/documents/shared_manifest.h"
#include "datamodel/documents/stowkeeper_manifest.h"
#include "datamodel/id_format.h"
#include "datamodel/package/unified_package_manifest.h"
#include "database/session.h"
#include "manifestloader/manifest_writer.h"
#include "manifestloader/own_manifest_file.h"
#include "manifestloader/shared_manifest_converters.h"
#include "manifestloader/stowkeeper_manifest_converters.h"
#include "manifestloader/unified_package_converters.h"
#include "metavariables/meta_variables_manager.h"
#include "metavariables/standard_location_searcher.h"
#include "stowkeeper/signed_manifest_loading.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace ZolvaInstaller::Stowkeeper {

namespace {

using Core::Log;
using MetaVariables::MetaVariablesManager;

// Keeps a missing version visible in the banner instead of leaving a blank after the colon.
QString DefinedOrNot(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("<Not defined>") : text;
}

void LogToUserAndMain(const QString& text)
{
    Log::Instance().Message(Log::info, true, text);
    Log::Instance().Message(Log::info, false, text);
}

} // namespace

// Both managers exist from the start, so command-line properties and the installation directory
// can be set before any manifest is loaded.
DataManager::DataManager()
    : globalVariables(std::make_shared<MetaVariablesManager>()),
      packageVariables(std::make_shared<MetaVariablesManager>())
{
}

// The saves run in the destructor's body, while the session, the manifests and the save report are
// still alive.
DataManager::~DataManager()
{
    SaveAtEnd();
}

void DataManager::SaveAtEnd() noexcept
{
    // Each save on its own: a failed session save must not cost the shared
    // manifest its save, and nothing may leave a destructor.
    const auto attempt = [this](const QString& what, const auto& save) noexcept {
        QString reason;
        try {
            // A save can fail in two ways: a code other than Success leaves the reason empty and
            // gives "Failed to save X.", while an exception gives "Failed to save X: reason".
            if (save() == Core::ReturnCode::Success) {
                return;
            }
        } catch (const Core::CoreException& e) {
            reason = e.GetReason();
        } catch (const std::exception& e) {
            reason = QString::fromLocal8Bit(e.what());
        } catch (...) {
            reason = QStringLiteral("unknown exception");
        }
        ReportSaveFailure(reason.isEmpty() ? QString("Failed to save %1.").arg(what)
                                           : QString("Failed to save %1: %2").arg(what, reason));
    };
    // Null unless InitSession was called, so a run that ended before that saves no session.
    if (session) {
        attempt(QString("session manifest '%1'").arg(session->GetPath()), [this] { return session->Save(); });
    }
    if (sharedManifest) {
        attempt(QString("shared manifest '%1'").arg(sharedManifestPath), [this] {
            // Thrown inside the attempt, so that the refusal is logged and reported like any other
            // failed save, with its reason.
            if (!sharedManifestWritable) {
                throw Core::CoreException(
                    QStringLiteral("the unreadable file in its place could not be kept aside, so it is left as it is"));
            }
            return SaveSharedManifest();
        });
    }
}

// The log line comes first and does not depend on the report, which may not be set. Appending can
// run out of memory; that is swallowed because this runs during destruction.
void DataManager::ReportSaveFailure(const QString& text) noexcept
{
    Log::LogError(text);
    try {
        if (saveReport) {
            saveReport->failures.append(text);
        }
    } catch (...) {
    }
}

// The path is stored by LoadSignedManifest through its second argument. The banner must follow the
// load, as it takes the version from the stored manifest.
void DataManager::LoadStowkeeperManifest(const QString& path)
{
    Log::LogInfo(QString("Loading stowkeeper manifest %1").arg(path));
    stowkeeperManifest = LoadSignedManifest<DataModel::StowkeeperManifest>(path, stowkeeperManifestPath);
    LogStowkeeperInfo();
    Log::LogInfo("Stowkeeper manifest is loaded. Initializing global variables.");
    InitGlobalVars();
}

void DataManager::LoadSharedManifest()
{
    // Returning here leaves sharedManifest as it was, normally null, and SaveAtEnd then skips it.
    if (!stowkeeperManifest || !instance) {
        Log::LogInfo("Failed to load shared manifest because stowkeeper.json manifest has not been loaded or stowkeeper "
                     "instance has not been created yet.");
        return;
    }
    // Names left unresolved are no error here.
    const QString databaseFile = globalVariables->ResolveAllNames(instance->GetDatabaseFile());
    const QString fileName = globalVariables->ResolveAllNames(Core::sharedManifestFileName);
    // Only the folder of the database path is used: with a database at "/data/x/cache.db" the
    // shared manifest lies in "/data/x".
    sharedManifestPath = Core::IO::JoinPath(QFileInfo(databaseFile).absolutePath(), fileName);
    Log::LogInfo(QString("Loading shared manifest %1").arg(sharedManifestPath));

    auto read = OwnManifestFile::Read<DataModel::SharedManifest>(sharedManifestPath, QStringLiteral("<DataManager>"));
    // Set anew on each load. An unreadable file still leads to a new manifest below, so that the
    // run can go on, but SaveAtEnd will refuse to write it.
    sharedManifestWritable = read.state != OwnManifestFile::State::Unreadable;
    if (read.state == OwnManifestFile::State::Loaded) {
        sharedManifest = std::move(read.manifest);
        Log::LogInfo("Shared manifest is loaded.");
        return;
    }
    Log::LogInfo("Shared manifest not found. New shared manifest will be created.");
    auto created = std::make_shared<DataModel::SharedManifest>();
    created->SetId(QStringLiteral("zolva.installer.shared"));
    created->SetVersion(QStringLiteral("1.0"));
    sharedManifest = std::move(created);
}

// Does not look at sharedManifestWritable; SaveAtEnd tests that before it calls this, and any
// other caller must do the same.
Core::ReturnCode DataManager::SaveSharedManifest() const
{
    if (!sharedManifest) {
        Log::LogError("There is no shared manifest to save.");
        return Core::ReturnCode::Error;
    }
    return ManifestWriter::WriteFile(*sharedManifest, sharedManifestPath);
}

// Only the session held at the end is saved by the destructor; one replaced here is not.
void DataManager::InitSession(const QString& sessionId, const QString& folder)
{
    session = std::make_shared<StowkeeperCommon::Session>(sessionId, folder);
}

void DataManager::LoadUnifiedPackageManifest(const QString& path)
{
    Log::LogInfo(QString("Loading unified package manifest %1").arg(path));
    unifiedPackageManifest = LoadSignedManifest<DataModel::UnifiedPackageManifest>(path, unifiedPackageManifestPath);
    Log::LogInfo("Unified package manifest is loaded. Initializing package variables.");
    InitUnifiedPackageVars();
}

// Relies on unifiedPackageManifestPath, so it must follow the load. A manifest at
// "/tmp/pkg/manifest.json" sets the payload variable to "/tmp/pkg".
void DataManager::InitUnifiedPackageVars()
{
    Log::LogInfo("Init unified package variables.");
    packageVariables->SetParent(globalVariables);
    const QString payloadFolder = QDir::toNativeSeparators(QFileInfo(unifiedPackageManifestPath).absolutePath());
    packageVariables->SetVariable(Core::payloadVariableName, payloadFolder);
    Log::LogInfo("Init unified package variables - completed.");
}

// The searcher gets a plain pointer to the manager that holds it: a shared pointer back would form
// a cycle, and neither would be freed. Each call hands over one more searcher.
void DataManager::InitGlobalVars()
{
    globalVariables->AddSearcher(std::make_shared<MetaVariables::StandardLocationSearcher>(globalVariables.get()));
}

// Works without a manifest as well, with a default version in its place.
void DataManager::LogStowkeeperInfo() const
{
    const QString stars(60, QLatin1Char('*'));
    const Core::Version version = stowkeeperManifest ? stowkeeperManifest->GetVersion() : Core::Version();
    LogToUserAndMain(QString());
    LogToUserAndMain(stars);
    LogToUserAndMain(QString("        Stowkeeper version: %1").arg(DefinedOrNot(version.ToString())));
    LogToUserAndMain(QString("    Stowkeeper SDK version: %1").arg(DefinedOrNot(Core::GetSdkVersion().ToString())));
    LogToUserAndMain(stars);
    LogToUserAndMain(QString());
}

void DataManager::InitStowkeeperInstance(const QString& instanceId)
{
    Log::LogInfo(QString("Init stowkeeper instance with the following instanceId: '%1'").arg(instanceId));
    // The id becomes a folder of the database path: refuse it before any
    // path is built from it.
    DataModel::CheckInstanceIdFormat(instanceId);
    if (!stowkeeperManifest) {
        throw Core::InvalidOperationException(
            QStringLiteral("Unable to create stowkeeper instance, because stowkeeper manifest has not been loaded yet"));
    }
    // Asked once for both locations, so the database and the cache cannot end up in different
    // roles.
    const bool perMachine = Core::Utils::HasAdminRights();
    const auto forRole = [perMachine](const DataModel::RoleDependentData<QString>& location) {
        return perMachine ? location.GetPerMachine() : location.GetPerUser();
    };
    // Filled completely before it is stored: an exception on the way leaves the earlier instance
    // in place.
    auto created = std::make_shared<Core::Utils::StowkeeperInstance>(instanceId);
    created->SetManifestDatabaseFile(QFileInfo(forRole(stowkeeperManifest->GetDatabaseLocation())));
    created->SetManifestUnifiedPackagesCacheDir(QDir(forRole(stowkeeperManifest->GetUnifiedPackagesCacheLocation())));
    instance = std::move(created);
}

// Stricter than LoadSharedManifest: a name without a value is an error here, because the text
// would still hold the unresolved name and be no usable path.
QString DataManager::GetUnifiedPackagesCachePath() const
{
    if (!instance) {
        throw Core::CoreException(QStringLiteral(
            "Unable to get unified package cache path, because stowkeeper instance has not been created yet"));
    }
    bool resolved = false;
    const QString path = globalVariables->ResolveAllNames(instance->GetUnifiedPackagesCacheDir(), resolved);
    if (!resolved) {
        throw Core::CoreException(QStringLiteral("Unable to resolve unified package cache path."));
    }
    return QDir::toNativeSeparators(path);
}

void DataManager::SetAdditionalParameters(const Core::CommandLine::StowkeeperCommandLineParser& parser)
{
    const QMultiMap<QString, QString>& parameters = parser.GetAdditionalParameters();
    // keys() repeats a name given more than once, and value() returns the one inserted last. With
    // A=1 and then A=2 inserted, both rounds set A to 2, in the variables and in the properties
    // alike.
    for (const QString& name : parameters.keys()) {
        globalVariables->SetVariable(name, parameters.value(name));
        properties.insert(name, parameters.value(name));
    }
}

void DataManager::SetInstallDir(const QString& id, const QString& path)
{
    installDirId = id;
    // The folder as the user gave it: "Apps [old]" names no variable.
    packageVariables->SetLiteralVariable(Core::installDirVariableName, QDir::toNativeSeparators(path));
    Log::LogInfo(QString("InstallDir id: '%1', value: '%2'.")
                     .arg(id, packageVariables->GetValue(Core::installDirVariableName).toString()));
}

// Until InitUnifiedPackageVars has set the parent, only the package's own variables are searched.
// Callers can tell an unset directory by isNull().
QString DataManager::GetInstallDir() const
{
    const QVariant value = packageVariables->GetValue(Core::installDirVariableName, true);
    return value.isNull() ? QString() : value.toString();
}

// `forced` is public as well; setting it here leaves a line in the log.
void DataManager::SetForcedAction(bool flag)
{
    Log::LogInfo(QString("Setting action forced to %1").arg(flag ? 1 : 0));
    forced = flag;
}

void DataManager::SetIgnoreInstallationErrors(bool flag)
{
    Log::LogInfo(QString("Set ignore errors to %1").arg(flag ? 1 : 0));
    ignoreInstallationErrors = flag;
}

} // namespace ZolvaInstaller::Stowkeeper
