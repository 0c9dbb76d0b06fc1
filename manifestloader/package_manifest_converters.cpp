/*
 * Builds a PackageManifest from the JSON document of a package. The common header is read first
 * with the expected type, then the single values, then the inline packages, and last the included
 * references. An exception from one of these steps leaves the function before the return, so a
 * caller gets a fully read manifest or an exception, not a half-filled object.
 */
#include "manifestloader/package_manifest_converters.h"

#include "core/log/log.h"
#include "datamodel/documents/package_manifest.h"
#include "manifestloader/included_reference_reading_p.h"
#include "manifestloader/member_reading_p.h"

namespace ZolvaInstaller {

using namespace Qt::StringLiterals;
using Core::Json::JsonValueBase;
using DataModel::ManifestType;

std::unique_ptr<DataModel::PackageManifest>
PackageManifestConverters::ConvertToPackageManifest(const Core::Json::JsonObject& json)
{
    // The same list goes to every SetValue call below, and a key counts as required only because
    // its name stands here. Adding a mandatory key therefore takes an entry here as well as its
    // own call.
    static const QList<QString> required{u"buildDate"_s,       u"productDisplayVersion"_s, u"productLineId"_s,
                                         u"productLineName"_s, u"productLineVersion"_s,    u"productRelease"_s};
    using DataModel::PackageManifest;
    constexpr auto text = &JsonValueBase::GetString;

    Core::Log::LogInfo(u"Deserializing Package Manifest from JSON"_s);
    auto manifest = std::make_unique<PackageManifest>();
    // Ownership stays with the unique_ptr; this plain pointer lets the setters and the two lambdas
    // reach the object without taking it over.
    PackageManifest* const m = manifest.get();
    SetCommonManifestValue(m, json, ManifestType::packagemanifest);

    SetValue(u"buildDate"_s, m, json, &PackageManifest::SetBuildDate, text, required);
    SetValue(u"postDate"_s, m, json, &PackageManifest::SetPostDate, text, required);
    SetValue(u"manifestVersion"_s, m, json, &PackageManifest::SetManifestVersion, text, required);
    SetValue(u"minimalInstallerVersion"_s, m, json, &PackageManifest::SetMinimalInstallerVersion, text, required);
    SetValue(u"productDisplayVersion"_s, m, json, &PackageManifest::SetProductDisplayVersion, text, required);
    SetValue(u"productLineId"_s, m, json, &PackageManifest::SetProductLineId, text, required);
    SetValue(u"productLineName"_s, m, json, &PackageManifest::SetProductLineName, text, required);
    SetValue(u"productLineVersion"_s, m, json, &PackageManifest::SetProductLineVersion, text, required);
    SetValue(u"productRelease"_s, m, json, &PackageManifest::SetProductRelease, releaseType, required);
    ForEachElementOfArray(u"packages"_s, json, [m](const JsonValueBase& element) {
        m->PushBackPackage(ConvertElement(element, ConvertToUnifiedPackageManifest));
    });
    // Accepting a further kind of include means adding its ManifestType to this list.
    ForEachIncludedReference(
        u"Package Manifest"_s, json,
        {ManifestType::channelmanifest, ManifestType::contentmanifest, ManifestType::bootstrapper},
        [m](std::unique_ptr<DataModel::ManifestReference> reference) { m->PushBackInclude(std::move(reference)); });

    Core::Log::LogInfo(u"Deserializing Package Manifest from JSON - done."_s);
    return manifest;
}

} // namespace ZolvaInstaller
