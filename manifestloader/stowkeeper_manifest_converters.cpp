/*
 * Builds the StowkeeperManifest from its JSON document: header first, then directories, cache
 * locations, sizes and payloads. It reuses the directory and payload converters it inherits, and
 * adds only the keys that this manifest has on its own.
 */
#include "manifestloader/stowkeeper_manifest_converters.h"

#include "core/log/log.h"
#include "datamodel/documents/stowkeeper_manifest.h"
#include "manifestloader/installation_size_reading_p.h"

namespace ZolvaInstaller {

using namespace Qt::StringLiterals;
using Core::Json::JsonValueBase;

std::unique_ptr<DataModel::StowkeeperManifest>
StowkeeperManifestConverters::ConvertToStowkeeperManifest(const Core::Json::JsonObject& json)
{
    static const QList<QString> required;
    using DataModel::StowkeeperManifest;
    using DataModel::UnifiedPackageManifest;

    Core::Log::LogInfo(u"Deserializing Stowkeeper Manifest from JSON"_s);
    auto manifest = std::make_unique<StowkeeperManifest>();
    StowkeeperManifest* const m = manifest.get();
    // Passing the expected type makes a document of another type fail here, before any body key is
    // read.
    SetCommonManifestValue(m, json, DataModel::ManifestType::stowkeeper);

    SetValue(u"logFolderPrefix"_s, m, json, &StowkeeperManifest::SetLogFolderPrefix, &JsonValueBase::GetString,
             required);
    // This setter and those for the download directory and the payloads belong to
    // UnifiedPackageManifest, so these values are stored in the same place as for an ordinary
    // package.
    SetValue(u"installDir"_s, m, json, &UnifiedPackageManifest::SetInstallationDirectory,
             JsonObjectToInstallationDirectory, required);
    SetValue(u"downloadDir"_s, m, json, &UnifiedPackageManifest::SetDownloadDirectory, JsonObjectToDownloadDirectory,
             required);
    SetValue(u"dataBaseLocation"_s, m, json, &StowkeeperManifest::SetDatabaseLocation, JsonObjectToDatabaseLocation,
             required);
    SetValue(u"unifiedPackagesCacheLocation"_s, m, json, &StowkeeperManifest::SetUnifiedPackagesCacheLocation,
             JsonObjectToRoleDependentString, required);
    ReadInstallationSizes(*m, json);
    // The order of the array carries meaning, since the first payload stands for the executable.
    PushBackAllObj(u"payloads"_s, json, m, &UnifiedPackageManifest::PushBackPayload, JsonObjectToPayload, required);

    Core::Log::LogInfo(u"Deserializing Stowkeeper Manifest from JSON - done."_s);
    return manifest;
}

DataModel::RoleDependentData<QString>
StowkeeperManifestConverters::JsonObjectToDatabaseLocation(const Core::Json::JsonObject& json)
{
    // The location has no form of its own; it is read exactly like the unified packages cache
    // location above.
    return JsonObjectToRoleDependentString(json);
}

} // namespace ZolvaInstaller
