#include "manifestloader/directory_converters.h"

#include "datamodel/directories/download_directory.h"
#include "datamodel/directories/installation_directory.h"
#include "datamodel/directories/role_dependent_data.h"

namespace ZolvaInstaller {

using namespace Qt::StringLiterals;
using Core::Json::JsonValueBase;

DataModel::InstallationDirectory
DirectoryConverters::JsonObjectToInstallationDirectory(const Core::Json::JsonObject& json)
{
    static const QList<QString> required;
    using DataModel::InstallationDirectory;
    InstallationDirectory directory;
    SetValue(u"id"_s, &directory, json, &InstallationDirectory::SetId, &JsonValueBase::GetString, required);
    SetValue(u"linux"_s, &directory, json, &InstallationDirectory::SetLinuxPath, JsonObjectToInstallationPath,
             required);
    SetValue(u"windows"_s, &directory, json, &InstallationDirectory::SetWindowsPath, JsonObjectToInstallationPath,
             required);
    SetValue(u"mac"_s, &directory, json, &InstallationDirectory::SetMacPath, JsonObjectToInstallationPath, required);
    SetValue(u"fixed"_s, &directory, json, &InstallationDirectory::SetFixed, &JsonValueBase::GetBool, required);
    // The symbols a chosen path may not hold sit beside the paths of each
    // system.
    const auto restrictions = [&](const QString& system, void (InstallationDirectory::*setter)(const QString&)) {
        ReadIfPresent(system, json, [&](const JsonValueBase& paths) {
            SetValue(u"notAllowedSymbols"_s, &directory, paths.GetJsonObject(), setter, &JsonValueBase::GetString,
                     required);
        });
    };
    restrictions(u"linux"_s, &InstallationDirectory::SetLinuxPathRestrictions);
    restrictions(u"mac"_s, &InstallationDirectory::SetMacPathRestrictions);
    restrictions(u"windows"_s, &InstallationDirectory::SetWindowsPathRestrictions);
    return directory;
}

DataModel::DownloadDirectory DirectoryConverters::JsonObjectToDownloadDirectory(const Core::Json::JsonObject& json)
{
    static const QList<QString> required;
    using DataModel::DownloadDirectory;
    DownloadDirectory directory;
    SetValue(u"linux"_s, &directory, json, &DownloadDirectory::SetLinuxPath, JsonObjectToDownloadPath, required);
    SetValue(u"windows"_s, &directory, json, &DownloadDirectory::SetWindowsPath, JsonObjectToDownloadPath, required);
    SetValue(u"mac"_s, &directory, json, &DownloadDirectory::SetMacPath, JsonObjectToDownloadPath, required);
    return directory;
}

DataModel::RoleDependentData<QString>
DirectoryConverters::JsonObjectToRoleDependentString(const Core::Json::JsonObject& json)
{
    static const QList<QString> required;
    using Texts = DataModel::RoleDependentData<QString>;
    Texts texts;
    SetValue(u"perMachine"_s, &texts, json, &Texts::SetPerMachine, &JsonValueBase::GetString, required);
    SetValue(u"perUser"_s, &texts, json, &Texts::SetPerUser, &JsonValueBase::GetString, required);
    return texts;
}

DataModel::RoleDependentData<QString>
DirectoryConverters::JsonObjectToInstallationPath(const Core::Json::JsonObject& json)
{
    return JsonObjectToRoleDependentString(json);
}

DataModel::RoleDependentData<QString> DirectoryConverters::JsonObjectToDownloadPath(const Core::Json::JsonObject& json)
{
    return JsonObjectToRoleDependentString(json);
}

} // namespace ZolvaInstaller
