#pragma once

#include "manifestloader/display_converters.h"
#include "manifestloader/download_configuration_converters.h"
#include "manifestloader/installer_manifest_converters.h"
#include "manifestloader/manifest_file_loading.h"
#include "manifestloader/manifest_reference_converters.h"
#include "manifestloader/payload_converters.h"
#include "manifestloader/prerequisite_converters.h"
#include "manifestloader/stowkeeper_manifest_converters.h"

#include <memory>

namespace ZolvaInstaller {

namespace DataModel {
class BootstrapperManifest;
}

// The document of an installer update ("bootstrapper.json"): the lowest
// installer and back-end versions it needs, the product it starts with, its
// display data, prerequisites and payloads, and the installer and back-end
// manifests it carries.
class BootstrapperManifestConverters : public virtual DisplayConverters,
                                       public virtual DownloadConfigurationConverters,
                                       public virtual InstallerManifestConverters,
                                       public virtual ManifestReferenceConverters,
                                       public virtual PayloadConverters,
                                       public virtual PreRequisiteConverters,
                                       public virtual StowkeeperManifestConverters {
public:
    // The header with type "bootstrapper", then `manifestVersion`,
    // `minimalInstallerVersion` and `minimalStowkeeperVersion` (both
    // required), `startupProduct`, `logFolderPrefix`, `adminRightsRequired`,
    // `display`, `preRequisites`, `payloads` (required; an array or one
    // object), `packages` (read only when an array: an element of type
    // "installer" or "stowkeeper" is read as that whole manifest, one of any
    // other type is skipped) and `includes` (an array). A missing required
    // key throws ManifestSchemaException "the required member '%1' is
    // missing".
    static std::unique_ptr<DataModel::BootstrapperManifest>
    ConvertToBootstrapperManifest(const Core::Json::JsonObject& json);
};

template <>
struct ManifestDocumentConverter<DataModel::BootstrapperManifest>
    : ManifestDocumentConverterOf<&BootstrapperManifestConverters::ConvertToBootstrapperManifest> {
};

} // namespace ZolvaInstaller
