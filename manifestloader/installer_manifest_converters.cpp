/*
 * Turns the installer's own JSON document into an InstallerManifest by running one reader after
 * another against a single heap object. The header comes first, then plain fields, nested objects,
 * sizes and lists, each value going to a setter or adder that may belong to a base class. The
 * first failure ends the conversion; the half-filled manifest is destroyed with its unique_ptr, so
 * the caller gets a complete object or an exception.
 */
#include "manifestloader/installer_manifest_converters.h"

#include "core/log/log.h"
#include "datamodel/documents/installer_manifest.h"
#include "manifestloader/installation_size_reading_p.h"
#include "manifestloader/member_reading_p.h"

namespace ZolvaInstaller {

using namespace Qt::StringLiterals;
using Core::Json::JsonValueBase;

std::unique_ptr<DataModel::InstallerManifest>
InstallerManifestConverters::ConvertToInstallerManifest(const Core::Json::JsonObject& json)
{
    // A binder looks for its own key in the list it is given. Passing `required` for a key that is
    // not named here would therefore leave that key optional.
    static const QList<QString> required{u"payloads"_s, u"installerCacheLocation"_s, u"downloadCacheLocation"_s};
    static const QList<QString> optional;
    using DataModel::InstallerManifest;
    using DataModel::UnifiedPackageManifest;

    Core::Log::LogInfo(u"Deserializing Installer Manifest from JSON"_s);
    auto manifest = std::make_unique<InstallerManifest>();
    // Borrowed for the binders and lambdas below; `manifest` keeps ownership until the return.
    InstallerManifest* const m = manifest.get();
    SetCommonManifestValue(m, json, DataModel::ManifestType::installer);

    SetValue(u"logFolderPrefix"_s, m, json, &InstallerManifest::SetLogFolderPrefix, &JsonValueBase::GetString,
             optional);
    SetValue(u"adminRightsRequired"_s, m, json, &InstallerManifest::SetAdminRightsRequired, &JsonValueBase::GetBool,
             optional);
    SetValue(u"installDir"_s, m, json, &UnifiedPackageManifest::SetInstallationDirectory,
             JsonObjectToInstallationDirectory, optional);
    SetValue(u"downloadDir"_s, m, json, &UnifiedPackageManifest::SetDownloadDirectory, JsonObjectToDownloadDirectory,
             optional);
    // When both cache locations are absent, the failure names this one, because it is read first.
    SetValue(u"installerCacheLocation"_s, m, json, &InstallerManifest::SetInstallerCacheLocation,
             JsonObjectToInstallerCacheLocation, required);
    SetValue(u"downloadCacheLocation"_s, m, json, &InstallerManifest::SetDownloadCacheLocation,
             JsonObjectToRoleDependentString, required);
    SetValue(u"preRequisites"_s, m, json, &DataModel::PreRequisitesBase::SetPreRequisites, JsonObjectToPreRequisites,
             optional);
    ReadInstallationSizes(*m, json);
    // Bound through the unified package, which owns the payload list and is
    // the class the missing-key text names.
    PushBackAllObj(u"payloads"_s, json, static_cast<UnifiedPackageManifest*>(m),
                   &UnifiedPackageManifest::PushBackPayload, JsonObjectToPayload, required);
    // ConvertElement opens an ObjectScope around each nested manifest, so a large one is indexed
    // while its keys are read.
    ForEachElementOfArray(u"packages"_s, json, [m](const JsonValueBase& element) {
        m->PushBackPackage(ConvertElement(element, ConvertToStowkeeperManifest));
    });
    ForEachElementOfArray(u"includes"_s, json, [m](const JsonValueBase& element) {
        m->PushBackInclude(ConvertElement(element, ConvertToManifestReference));
    });
    SetValue(u"display"_s, m, json, &UnifiedPackageManifest::SetDisplay, JsonObjectToDisplay, optional);

    Core::Log::LogInfo(u"Deserializing Installer Manifest from JSON - done."_s);
    return manifest;
}

// Uses the same reader that `downloadCacheLocation` is bound to directly, so both cache locations
// accept the same JSON shape.
DataModel::RoleDependentData<QString>
InstallerManifestConverters::JsonObjectToInstallerCacheLocation(const Core::Json::JsonObject& json)
{
    return JsonObjectToRoleDependentString(json);
}

} // namespace ZolvaInstaller
