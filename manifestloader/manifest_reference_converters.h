#pragma once

#include "manifestloader/payload_converters.h"

#include <memory>

namespace ZolvaInstaller {

namespace DataModel {
class ManifestReference;
}

// A document's pointer to another manifest: the referenced header, the
// payloads through which the file is fetched and checked and, for a channel,
// the package versions it offers.
class ManifestReferenceConverters : public virtual PayloadConverters {
public:
    // The header as every document reads it, of any type (callers that admit
    // only some types check `type` first), then `payloads` (a repeated file
    // name is dropped with a warning) and, for a channel-manifest reference
    // only, `packageVersion` in bracket notation; for every other type that
    // key is not read and the range admits any version.
    static std::unique_ptr<DataModel::ManifestReference> ConvertToManifestReference(const Core::Json::JsonObject& json);
};

} // namespace ZolvaInstaller
