/*
 * Builds a content manifest from parsed JSON: header, versions, payloads, then the inline packages
 * and the includes. Packages are converted whole on the spot, while includes stay references,
 * which ContentManifestTree later follows through their files. A failure in a nested converter
 * leaves no partly filled manifest behind, since the unique pointer owns it until the return.
 */
#include "manifestloader/content_manifest_converters.h"

#include "core/log/log.h"
#include "datamodel/documents/content_manifest.h"
#include "manifestloader/included_reference_reading_p.h"
#include "manifestloader/member_reading_p.h"

namespace ZolvaInstaller {

using namespace Qt::StringLiterals;
using Core::Json::JsonValueBase;
using DataModel::ManifestType;

std::unique_ptr<DataModel::ContentManifest>
ContentManifestConverters::ConvertToContentManifest(const Core::Json::JsonObject& json)
{
    // Shared by the body keys below; being empty, it lets a manifest with only its header through.
    static const QList<QString> required;
    using DataModel::ContentManifest;
    Core::Log::LogInfo(u"Deserializing Content Manifest from JSON"_s);
    auto manifest = std::make_unique<ContentManifest>();
    ContentManifest* const m = manifest.get();
    SetCommonManifestValue(m, json, ManifestType::contentmanifest);

    SetValue(u"manifestVersion"_s, m, json, &ContentManifest::SetManifestVersion, &JsonValueBase::GetString, required);
    SetValue(u"minimalStowkeeperVersion"_s, m, json, &ContentManifest::SetMinimalStowkeeperVersion,
             &JsonValueBase::GetString, required);
    PushBackAllObj(u"payloads"_s, json, m, &ContentManifest::PushBackPayload, JsonObjectToPayload, required);
    ForEachElementOfArray(u"packages"_s, json, [m](const JsonValueBase& element) {
        m->PushBackPackage(ConvertElement(element, ConvertToUnifiedPackageManifest));
    });
    // The first argument names the document in the error text, and the set lists the admitted
    // reference types. The callback receives ownership of the reference and must move it on, since
    // a unique pointer cannot be copied.
    ForEachIncludedReference(
        u"Content Manifest"_s, json, {ManifestType::channelmanifest, ManifestType::contentmanifest},
        [m](std::unique_ptr<DataModel::ManifestReference> reference) { m->PushBackInclude(std::move(reference)); });

    Core::Log::LogInfo(u"Deserializing Content Manifest from JSON - done."_s);
    return manifest;
}

} // namespace ZolvaInstaller
