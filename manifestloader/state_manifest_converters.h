#pragma once

#include "manifestloader/manifest_converters.h"
#include "manifestloader/manifest_file_loading.h"

#include <memory>

namespace ZolvaInstaller {

namespace DataModel {
class PackageState;
class StateManifest;
} // namespace DataModel

// What an installation image or cache holds ("state.json"): install and
// modify dates, the settings used, and each package's state, directory and
// size.
//
// The installer writes it and reads it back without a signature or checksum
// (FromFile): nothing read from it may decide what is executed or trusted.
// It records; the cache database and verified manifests decide.
class StateManifestConverters : public virtual ManifestConverters {
public:
    // The header with type "statemanifest", then `manifestVersion`,
    // `installDate`, `modifyDate` (ISO 8601), `settings` (an object of
    // texts; a repeated name keeps its first value, with a warning) and
    // `packages` (read only when an array). No body key is required.
    static std::unique_ptr<DataModel::StateManifest> ConvertToStateManifest(const Core::Json::JsonObject& json);
    // `id`, `version`, `type` (any manifest type), `language`, then
    // `installState` ("installed" or "notinstalled" in any letter case;
    // required: absent throws ManifestSchemaException "the required member
    // 'installState' is missing", unknown "the member 'installState' holds
    // no allowed value"), `installDir` and `installSize` (64-bit integer).
    static DataModel::PackageState JsonObjectToPackageState(const Core::Json::JsonObject& json);
};

template <>
struct ManifestDocumentConverter<DataModel::StateManifest>
    : ManifestDocumentConverterOf<&StateManifestConverters::ConvertToStateManifest> {
};

} // namespace ZolvaInstaller
