#include "stowkeeper/data_manager.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/log/log.h"
#include "core/utils/instance_locations.h"
#include "core/utils/user_identity.h"
#include "core/version.h"
#include "datamodel/documents/shared_manifest.h"
#include "datamodel/documents/stowkeeper_manifest.h"
#include "datamodel/package/unified_package_manifest.h"
#include "manifestloader/unified_package_converters.h"
#include "metavariables/meta_variables_manager.h"
#include "metavariables/standard_location_searcher.h"
#include "stowkeeper/signed_manifest_loading.h"

#include <QDir>
#include <QFileInfo>

namespace ZolvaInstaller::Stowkeeper {

namespace {

using Core::Log;
using MetaVariables::MetaVariablesManager;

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

DataManager::DataManager()
    : globalVariables(std::make_shared<MetaVariablesManager>()),
      packageVariables(std::make_shared<MetaVariablesManager>())
{
}

DataManager::~DataManager() = default;

void DataManager::LoadUnifiedPackageManifest(const QString& path)
{
    Log::LogInfo(QString("Loading unified package manifest %1").arg(path));
    unifiedPackageManifest = LoadSignedManifest<DataModel::UnifiedPackageManifest>(path, unifiedPackageManifestPath);
    Log::LogInfo("Unified package manifest is loaded. Initializing package variables.");
    InitUnifiedPackageVars();
}

void DataManager::InitUnifiedPackageVars()
{
    Log::LogInfo("Init unified package variables.");
    packageVariables->SetParent(globalVariables);
    const QString payloadFolder = QDir::toNativeSeparators(QFileInfo(unifiedPackageManifestPath).absolutePath());
    packageVariables->SetVariable(Core::payloadVariableName, payloadFolder);
    Log::LogInfo("Init unified package variables - completed.");
}

void DataManager::InitGlobalVars()
{
    globalVariables->AddSearcher(std::make_shared<MetaVariables::StandardLocationSearcher>(globalVariables.get()));
}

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
    if (!stowkeeperManifest) {
        throw Core::InvalidOperationException(
            QStringLiteral("Unable to create stowkeeper instance, because stowkeeper manifest has not been loaded yet"));
    }
    const bool perMachine = Core::Utils::HasAdminRights();
    const auto forRole = [perMachine](const DataModel::RoleDependentData<QString>& location) {
        return perMachine ? location.GetPerMachine() : location.GetPerUser();
    };
    auto created = std::make_shared<Core::Utils::StowkeeperInstance>(instanceId);
    created->SetManifestDatabaseFile(QFileInfo(forRole(stowkeeperManifest->GetDatabaseLocation())));
    created->SetManifestUnifiedPackagesCacheDir(QDir(forRole(stowkeeperManifest->GetUnifiedPackagesCacheLocation())));
    instance = std::move(created);
}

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
    for (const QString& name : parameters.keys()) {
        globalVariables->SetVariable(name, parameters.value(name));
    }
}

void DataManager::SetInstallDir(const QString& id, const QString& path)
{
    installDirId = id;
    packageVariables->SetVariable(Core::installDirVariableName, QDir::toNativeSeparators(path));
    Log::LogInfo(QString("InstallDir id: '%1', value: '%2'.")
                     .arg(id, packageVariables->GetValue(Core::installDirVariableName).toString()));
}

QString DataManager::GetInstallDir() const
{
    const QVariant value = packageVariables->GetValue(Core::installDirVariableName, true);
    return value.isNull() ? QString() : value.toString();
}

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
