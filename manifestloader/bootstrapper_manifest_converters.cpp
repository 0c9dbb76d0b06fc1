/*
 * Turns the JSON of a bootstrapper manifest into an object that the caller then owns. Single
 * members go through SetValue, which is given the key, the setter, a reader and the list of
 * required keys, while arrays are handled element by element. Nested packages go to the converter
 * of their own manifest type.
 */
#include "manifestloader/bootstrapper_manifest_converters.h"

#include "core/log/log.h"
#include "datamodel/documents/bootstrapper_manifest.h"
#include "datamodel/documents/installer_manifest.h"
#include "datamodel/documents/stowkeeper_manifest.h"
#include "manifestloader/member_reading_p.h"

namespace ZolvaInstaller {

using namespace Qt::StringLiterals;
using Core::Json::JsonValueBase;
using DataModel::ManifestType;

std::unique_ptr<DataModel::BootstrapperManifest>
BootstrapperManifestConverters::ConvertToBootstrapperManifest(const Core::Json::JsonObject& json)
{
    // Built once and shared by later calls. The packages and includes arrays are read without it.
    static const QList<QString> required{u"minimalInstallerVersion"_s, u"minimalStowkeeperVersion"_s, u"payloads"_s};
    using DataModel::BootstrapperManifest;
    constexpr auto text = &JsonValueBase::GetString;

    Core::Log::LogInfo(u"Deserializing Bootstrapper Manifest from JSON"_s);
    auto manifest = std::make_unique<BootstrapperManifest>();
    // A plain pointer for the setters and lambdas; manifest keeps the ownership until the return.
    BootstrapperManifest* const m = manifest.get();
    SetCommonManifestValue(m, json, ManifestType::bootstrapper);

    SetValue(u"manifestVersion"_s, m, json, &BootstrapperManifest::SetManifestVersion, text, required);
    SetValue(u"minimalInstallerVersion"_s, m, json, &BootstrapperManifest::SetMinimalInstallerVersion, text, required);
    SetValue(u"minimalStowkeeperVersion"_s, m, json, &BootstrapperManifest::SetMinimalStowkeeperVersion, text,
             required);
    SetValue(u"startupProduct"_s, m, json, &BootstrapperManifest::SetStartupProduct, JsonObjectToStartupProduct,
             required);
    SetValue(u"logFolderPrefix"_s, m, json, &BootstrapperManifest::SetLogFolderPrefix, text, required);
    SetValue(u"adminRightsRequired"_s, m, json, &BootstrapperManifest::SetAdminRightsRequired, &JsonValueBase::GetBool,
             required);
    SetValue(u"display"_s, m, json, &BootstrapperManifest::SetDisplay, JsonObjectToDisplay, required);
    SetValue(u"preRequisites"_s, m, json, &DataModel::PreRequisitesBase::SetPreRequisites, JsonObjectToPreRequisites,
             required);
    PushBackAllObj(u"payloads"_s, json, m, &BootstrapperManifest::PushBackPayload, JsonObjectToPayload, required);
    ForEachElementOfArray(u"packages"_s, json, [m](const JsonValueBase& element) {
        const Core::Json::JsonObject package = element.GetJsonObject();
        // The type is read first because it picks the converter. Another type, even a nested
        // bootstrapper, is passed over without a log line: an installer, a bootstrapper and a
        // stowkeeper element lead to two AppendPackage calls.
        switch (GetManifestType(package)) {
        case ManifestType::installer:
            m->AppendPackage(ConvertElement(element, ConvertToInstallerManifest));
            break;
        case ManifestType::stowkeeper:
            m->AppendPackage(ConvertElement(element, ConvertToStowkeeperManifest));
            break;
        default:
            break;
        }
    });
    ForEachElementOfArray(u"includes"_s, json, [m](const JsonValueBase& element) {
        m->PushBackInclude(ConvertElement(element, ConvertToManifestReference));
    });

    Core::Log::LogInfo(u"Deserializing Bootstrapper Manifest from JSON - done."_s);
    return manifest;
}

} // namespace ZolvaInstaller
