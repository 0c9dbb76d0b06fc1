#pragma once

#include "manifestloader/ide_converters.h"
#include "manifestloader/manifest_file_loading.h"

#include <memory>

namespace ZolvaInstaller {

namespace DataModel {
class ActionInstall;
class ActionRemove;
class DeferredCustomAction;
class SessionManifest;
class VSActionInstall;
class VSActionRemove;
} // namespace DataModel

// The session manifest: the work one back-end run parks for the run that
// completes the session (deferred custom actions, Eclipse and Visual Studio
// plug-ins to install and remove).
//
// Missing required keys throw ManifestSchemaException "the required member
// '%1' is missing". Versions and ranges that do not parse and a bad
// deferred-action or dependency id throw as the data model does; the first
// failure refuses the whole document.
class SessionManifestConverters : public virtual IDEConverters {
public:
    // The header (type sessionmanifest only), then `deferredCustomActions`,
    // `eclipse` (`path` required, `install`, `remove`) and `visualStudio`
    // (`install`, `remove`), all optional.
    static std::unique_ptr<DataModel::SessionManifest> ConvertToSessionManifest(const Core::Json::JsonObject& json);
    // `id` and `fileName` required; `workingDirectory`, `function`,
    // `ignoreFailure`, `manifestPath`, `parameters`, `certificateFileNames`.
    static DataModel::DeferredCustomAction JsonObjectToDeferredCustomAction(const Core::Json::JsonObject& json);
    // `id` and `fileName` required; `version` (a version), `dependencies`.
    static DataModel::ActionInstall JsonObjectToActionInstall(const Core::Json::JsonObject& json);
    // `id` required; `version` (a range; any version when absent).
    static DataModel::ActionRemove JsonObjectToActionRemove(const Core::Json::JsonObject& json);
    // The keys of an Eclipse install action, then `vsVersion` (required, a
    // version or a list of them).
    static DataModel::VSActionInstall JsonObjectToVSActionInstall(const Core::Json::JsonObject& json);
    // The keys of an Eclipse remove action, then `vsVersion` (required).
    static DataModel::VSActionRemove JsonObjectToVSActionRemove(const Core::Json::JsonObject& json);
};

template <>
struct ManifestDocumentConverter<DataModel::SessionManifest>
    : ManifestDocumentConverterOf<&SessionManifestConverters::ConvertToSessionManifest> {
};

} // namespace ZolvaInstaller
