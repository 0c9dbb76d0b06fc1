#pragma once

#include "manifestloader/coexistence_converters.h"
#include "manifestloader/condition_converters.h"
#include "manifestloader/custom_action_converters.h"
#include "manifestloader/dependency_converters.h"
#include "manifestloader/directory_converters.h"
#include "manifestloader/display_converters.h"
#include "manifestloader/ide_converters.h"
#include "manifestloader/manifest_file_loading.h"
#include "manifestloader/package_execution_converters.h"
#include "manifestloader/payload_converters.h"
#include "manifestloader/prerequisite_converters.h"
#include "manifestloader/searcher_converters.h"
#include "manifestloader/shortcut_converters.h"

#include <memory>

namespace ZolvaInstaller {

namespace DataModel {
class UnifiedPackageManifest;
}

// The manifest of one installable component or product.
class UnifiedPackageConverters : public virtual CoexistenceConverters,
                                 public virtual ConditionConverters,
                                 public virtual CustomActionConverters,
                                 public virtual DependencyConverters,
                                 public virtual DirectoryConverters,
                                 public virtual DisplayConverters,
                                 public virtual IDEConverters,
                                 public virtual PackageExecutionConverters,
                                 public virtual PayloadConverters,
                                 public virtual PreRequisiteConverters,
                                 public virtual SearcherConverters,
                                 public virtual ShortcutConverters {
public:
    // The header (`id`, `version`, `type` required; any manifest type is
    // accepted and kept), then the body, of which no key is required. Lists
    // take an array or a single element; the product tags are read from the
    // key "PushBackProductTag". The three MSI property maps are objects of
    // strings, `installSize` an object with the installation directory's
    // size under `installDir` and one size per location under
    // `additionalDirs`. The first bad key refuses the whole manifest: nothing
    // is returned.
    static std::unique_ptr<DataModel::UnifiedPackageManifest>
    ConvertToUnifiedPackageManifest(const Core::Json::JsonObject& json);
};

template <>
struct ManifestDocumentConverter<DataModel::UnifiedPackageManifest>
    : ManifestDocumentConverterOf<&UnifiedPackageConverters::ConvertToUnifiedPackageManifest> {
};

} // namespace ZolvaInstaller
