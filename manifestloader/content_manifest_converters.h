#pragma once

#include "manifestloader/manifest_file_loading.h"
#include "manifestloader/manifest_reference_converters.h"
#include "manifestloader/payload_converters.h"
#include "manifestloader/unified_package_converters.h"

#include <memory>

namespace ZolvaInstaller {

namespace DataModel {
class ContentManifest;
}

// A content manifest: payload files, whole unified packages inline, and
// references to further channel or content manifests. Its file is named by
// the payload of the reference that includes it; ContentManifestTree
// (content_manifest_tree.h) follows those references through their files.
class ContentManifestConverters : public virtual ManifestReferenceConverters,
                                  public virtual PayloadConverters,
                                  public virtual UnifiedPackageConverters {
public:
    // The header with type "contentmanifest", then `manifestVersion`,
    // `minimalStowkeeperVersion`, `payloads` (an array or one object),
    // `packages` (read only when an array; whole unified packages of any
    // type) and `includes` (read only when an array; only channel and
    // content references, anything else throws ManifestSchemaException
    // "Incorrect object type in 'includes' array in Content Manifest
    // JSON."). No body key is required. References are not followed.
    static std::unique_ptr<DataModel::ContentManifest> ConvertToContentManifest(const Core::Json::JsonObject& json);
};

template <>
struct ManifestDocumentConverter<DataModel::ContentManifest>
    : ManifestDocumentConverterOf<&ContentManifestConverters::ConvertToContentManifest> {
};

} // namespace ZolvaInstaller
