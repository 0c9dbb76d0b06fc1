#pragma once

#include "manifestloader/manifest_file_loading.h"
#include "manifestloader/manifest_reference_converters.h"
#include "manifestloader/unified_package_converters.h"

#include <memory>

namespace ZolvaInstaller {

namespace DataModel {
class PackageManifest;
}

// The top document of a product package ("packagemanifest.json"): product
// line, release, dates, the unified packages it carries inline and the
// channel, content and bootstrapper manifests it includes.
class PackageManifestConverters : public virtual ManifestReferenceConverters, public virtual UnifiedPackageConverters {
public:
    // The header with type "packagemanifest", then `buildDate`, `postDate`,
    // `manifestVersion`, `minimalInstallerVersion`,
    // `productDisplayVersion`, `productLineId`, `productLineName`,
    // `productLineVersion` (texts) and `productRelease` (a release-type name
    // in any letter case); all but `postDate` and the two versions are
    // required. Then `packages` (read only when an array; whole unified
    // packages of any type) and `includes` (read only when an array; only
    // channel, content and bootstrapper references, anything else throws
    // ManifestSchemaException "Incorrect object type in 'includes' array in
    // Package Manifest JSON.").
    static std::unique_ptr<DataModel::PackageManifest> ConvertToPackageManifest(const Core::Json::JsonObject& json);
};

template <>
struct ManifestDocumentConverter<DataModel::PackageManifest>
    : ManifestDocumentConverterOf<&PackageManifestConverters::ConvertToPackageManifest> {
};

} // namespace ZolvaInstaller
