/*
 * Builds a channel's data model from parsed JSON: the common header first, then the version, then
 * the two lists of references. Both lists go through the same inherited reference converter, and
 * neither is filtered by type.
 */
#include "manifestloader/channel_manifest_converters.h"

#include "core/log/log.h"
#include "datamodel/documents/channel_manifest.h"
#include "manifestloader/member_reading_p.h"

namespace ZolvaInstaller {

using namespace Qt::StringLiterals;
using Core::Json::JsonValueBase;

std::unique_ptr<DataModel::ChannelManifest>
ChannelManifestConverters::ConvertToChannelManifest(const Core::Json::JsonObject& json)
{
    using DataModel::ChannelManifest;
    Core::Log::LogInfo(u"Deserializing Channel Manifest from JSON"_s);
    auto manifest = std::make_unique<ChannelManifest>();
    // Borrowed pointer for the setters and lambdas; `manifest` keeps ownership until it is
    // returned, and frees the object if a step throws.
    ChannelManifest* const m = manifest.get();
    SetCommonManifestValue(m, json, DataModel::ManifestType::channelmanifest);

    // The empty list marks the key as not required.
    SetValue(u"manifestVersion"_s, m, json, &ChannelManifest::SetManifestVersion, &JsonValueBase::GetString, {});
    ForEachElementOfArray(u"packages"_s, json, [m](const JsonValueBase& element) {
        m->PushBackPackage(ConvertElement(element, ConvertToManifestReference));
    });
    ForEachElementOfArray(u"includes"_s, json, [m](const JsonValueBase& element) {
        m->PushBackInclude(ConvertElement(element, ConvertToManifestReference));
    });

    Core::Log::LogInfo(u"Deserializing Channel Manifest from JSON -done."_s);
    return manifest;
}

} // namespace ZolvaInstaller
