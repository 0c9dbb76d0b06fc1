#pragma once

#include "manifestloader/display_converters.h"
#include "manifestloader/manifest_file_loading.h"

#include <memory>

namespace ZolvaInstaller {

namespace DataModel {
class DownloadConfigurationManifest;
class StartupProduct;
} // namespace DataModel

// What a download-only run leaves behind ("downloadconfig.json"): the
// product to start with, its display data and the headers of the packages
// downloaded; and the startup-product object that bootstrappers use too.
//
// The document is written by the installer and read back without a
// signature or checksum (FromFile): nothing read from it may decide what is
// executed or trusted. What it names must be looked up again in verified
// manifests before it is used for more than display and selection.
class DownloadConfigurationConverters : public virtual DisplayConverters {
public:
    // The header with type "downloadconfig", then `manifestVersion`,
    // `startupProduct` (required), `display` and `packages` (required; an
    // array or one object of bare manifest headers of any type; a repeat of
    // id, version and language is dropped with a warning). A missing
    // required key throws ManifestSchemaException "the required member '%1'
    // is missing".
    static std::unique_ptr<DataModel::DownloadConfigurationManifest>
    ConvertToDownloadConfigurationManifest(const Core::Json::JsonObject& json);
    // `id` (required), `packageId`, `version`, `language` (normalised).
    static DataModel::StartupProduct JsonObjectToStartupProduct(const Core::Json::JsonObject& json);
};

template <>
struct ManifestDocumentConverter<DataModel::DownloadConfigurationManifest>
    : ManifestDocumentConverterOf<&DownloadConfigurationConverters::ConvertToDownloadConfigurationManifest> {
};

} // namespace ZolvaInstaller
