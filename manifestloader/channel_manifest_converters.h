#pragma once

#include "manifestloader/manifest_file_loading.h"
#include "manifestloader/manifest_reference_converters.h"

#include <memory>

namespace ZolvaInstaller {

namespace DataModel {
class ChannelManifest;
}

// A channel ("channelmanifest.json"): references to the package manifests
// it offers and to further documents.
class ChannelManifestConverters : public virtual ManifestReferenceConverters {
public:
    // The header with type "channelmanifest", then `manifestVersion`,
    // `packages` and `includes` (each read only when an array; references of
    // any type; a second one with the same id and an equal version is
    // dropped with a warning). No body key is required. References are not
    // followed.
    static std::unique_ptr<DataModel::ChannelManifest> ConvertToChannelManifest(const Core::Json::JsonObject& json);
};

template <>
struct ManifestDocumentConverter<DataModel::ChannelManifest>
    : ManifestDocumentConverterOf<&ChannelManifestConverters::ConvertToChannelManifest> {
};

} // namespace ZolvaInstaller
