#pragma once

#include "manifestloader/bootstrapper_manifest_converters.h"
#include "manifestloader/channel_manifest_converters.h"
#include "manifestloader/coexistence_converters.h"
#include "manifestloader/condition_converters.h"
#include "manifestloader/content_manifest_converters.h"
#include "manifestloader/content_manifest_tree.h"
#include "manifestloader/custom_action_converters.h"
#include "manifestloader/dependency_converters.h"
#include "manifestloader/directory_converters.h"
#include "manifestloader/display_converters.h"
#include "manifestloader/download_configuration_converters.h"
#include "manifestloader/execution_condition_converters.h"
#include "manifestloader/file_list_manifest_converters.h"
#include "manifestloader/ide_converters.h"
#include "manifestloader/installer_manifest_converters.h"
#include "manifestloader/localized_config_converters.h"
#include "manifestloader/manifest_converters.h"
#include "manifestloader/manifest_file_loading.h"
#include "manifestloader/manifest_reference_converters.h"
#include "manifestloader/package_execution_converters.h"
#include "manifestloader/package_manifest_converters.h"
#include "manifestloader/payload_converters.h"
#include "manifestloader/prerequisite_converters.h"
#include "manifestloader/searcher_converters.h"
#include "manifestloader/session_manifest_converters.h"
#include "manifestloader/shared_manifest_converters.h"
#include "manifestloader/shortcut_converters.h"
#include "manifestloader/state_manifest_converters.h"
#include "manifestloader/stowkeeper_manifest_converters.h"
#include "manifestloader/unified_package_converters.h"

namespace ZolvaInstaller {

// Turns manifest files into the data model: the file entry points (FromFile,
// FromFileChecked), the binders (SetValue, PushBackAllObj,
// PushBackAllSimpleObj), the enumeration tables with their ConvertToEnum
// family, the header reading and the converter of every manifest kind and
// nested object. Static members only; it keeps no state, so any thread may
// load at any time.
//
// Each family of converters adds itself to the bases below.
class ManifestLoader : public ManifestFileLoading,
                       public virtual ManifestConverters,
                       public virtual DependencyConverters,
                       public virtual ConditionConverters,
                       public virtual DisplayConverters,
                       public virtual DirectoryConverters,
                       public virtual PayloadConverters,
                       public virtual ExecutionConditionConverters,
                       public virtual PackageExecutionConverters,
                       public virtual IDEConverters,
                       public virtual LocalizedConfigConverters,
                       public virtual PreRequisiteConverters,
                       public virtual SearcherConverters,
                       public virtual CoexistenceConverters,
                       public virtual CustomActionConverters,
                       public virtual ShortcutConverters,
                       public virtual ManifestReferenceConverters,
                       public virtual UnifiedPackageConverters,
                       public virtual StowkeeperManifestConverters,
                       public virtual FileListManifestConverters,
                       public virtual SessionManifestConverters,
                       public virtual SharedManifestConverters,
                       public virtual InstallerManifestConverters,
                       public virtual PackageManifestConverters,
                       public virtual ChannelManifestConverters,
                       public virtual ContentManifestConverters,
                       public virtual DownloadConfigurationConverters,
                       public virtual StateManifestConverters,
                       public virtual BootstrapperManifestConverters {
public:
    ManifestLoader() = delete;
};

} // namespace ZolvaInstaller
