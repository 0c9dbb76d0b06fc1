#pragma once

#include "manifestloader/directory_converters.h"
#include "manifestloader/display_converters.h"
#include "manifestloader/manifest_file_loading.h"
#include "manifestloader/manifest_reference_converters.h"
#include "manifestloader/payload_converters.h"
#include "manifestloader/prerequisite_converters.h"
#include "manifestloader/stowkeeper_manifest_converters.h"

#include <QString>

#include <memory>

namespace ZolvaInstaller {

namespace DataModel {
class InstallerManifest;
template <class T> class RoleDependentData;
} // namespace DataModel

// The installer's description of itself ("installer.json"): where it logs,
// whether it needs administrator rights, its directories and cache
// locations, prerequisites, sizes, payloads (the first one is its
// executable), the back-end manifests it carries, the manifests it includes
// and its display data.
class InstallerManifestConverters : public virtual DirectoryConverters,
                                    public virtual DisplayConverters,
                                    public virtual ManifestReferenceConverters,
                                    public virtual PayloadConverters,
                                    public virtual PreRequisiteConverters,
                                    public virtual StowkeeperManifestConverters {
public:
    // The header with type "installer", then `logFolderPrefix`,
    // `adminRightsRequired`, `installDir`, `downloadDir`,
    // `installerCacheLocation` and `downloadCacheLocation` (both required),
    // `preRequisites`, `installSize`, `payloads` (required; an array or one
    // object), `packages` (read only when an array; each element a whole
    // back-end manifest of type "stowkeeper"), `includes` (read only when an
    // array; references of any type) and `display`. Other unified-package
    // keys are not read. A missing required key throws
    // ManifestSchemaException "the required member '%1' is missing".
    static std::unique_ptr<DataModel::InstallerManifest> ConvertToInstallerManifest(const Core::Json::JsonObject& json);
    // The per-machine and per-user texts of `installerCacheLocation`.
    static DataModel::RoleDependentData<QString> JsonObjectToInstallerCacheLocation(const Core::Json::JsonObject& json);
};

template <>
struct ManifestDocumentConverter<DataModel::InstallerManifest>
    : ManifestDocumentConverterOf<&InstallerManifestConverters::ConvertToInstallerManifest> {
};

} // namespace ZolvaInstaller
