#pragma once

#include "manifestloader/manifest_converters.h"
#include "manifestloader/manifest_file_loading.h"

#include <memory>

namespace ZolvaInstaller {

namespace DataModel {
class SharedManifest;
class ShortcutReference;
} // namespace DataModel

// The shared manifest: shortcuts that several packages own, each with its
// owners.
class SharedManifestConverters : public virtual ManifestConverters {
public:
    // The header (type sharedmanifest only), then `shortcuts`, optional. The
    // first bad key refuses the whole document.
    static std::unique_ptr<DataModel::SharedManifest> ConvertToSharedManifest(const Core::Json::JsonObject& json);
    // `id` and `path` required ("the required member 'path' is missing"),
    // then `packages`: bare manifest headers of any
    // type, each with `id`, `version` and `type`.
    static DataModel::ShortcutReference JsonObjectToShortcutReference(const Core::Json::JsonObject& json);
};

template <>
struct ManifestDocumentConverter<DataModel::SharedManifest>
    : ManifestDocumentConverterOf<&SharedManifestConverters::ConvertToSharedManifest> {
};

} // namespace ZolvaInstaller
