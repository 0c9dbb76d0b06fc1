// The component made from a manifest that is read only once its integrity is
// proven. It lives beside the verified source, so that the engine's component
// knows nothing of how packages verify their manifests.
#include "installclient/engine/component_data.h"
#include "installclient/package/verified_manifest_source.h"
#include "metavariables/meta_variables_manager.h"

namespace ZolvaInstaller::InstallClient {

ComponentData::ComponentData(const ManifestIntegrityData& integrity,
                             std::shared_ptr<MetaVariables::MetaVariablesManager> packageVariables,
                             SignedFileSize sizes)
    : ComponentData(std::make_unique<VerifiedManifestSource>(integrity), std::move(packageVariables), sizes)
{
}

} // namespace ZolvaInstaller::InstallClient
