/*
 * Looks for two proofs in turn, the signed manifest and then a signed file list, and answers false
 * when neither is found.
 */
#include "installclient/package/back_end_folder.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/io/join_path.h"
#include "core/utils/signature_check.h"
#include "datamodel/documents/file_list_manifest.h"
#include "manifestloader/manifest_loader.h"

namespace ZolvaInstaller::InstallClient {

bool IsBackEndFolder(const QString& folder)
{
    if (folder.isEmpty()) {
        return false;
    }
    if (Core::Utils::Signature::Verify(Core::IO::JoinPath(folder, Core::stowkeeperManifestFileName))) {
        return true;
    }
    try {
        const std::unique_ptr<DataModel::FileListManifest> list = ManifestLoader::FromFileChecked<DataModel::FileListManifest>(
            Core::IO::JoinPath(folder, Core::fileListManifestFileName));
        // A signed list alone is not enough: one that does not name the back end's manifest falls
        // through to false, so the signed list of some other package proves nothing here.
        for (const DataModel::File& file : list->GetFiles()) {
            if (file.GetFileName() == Core::stowkeeperManifestFileName) {
                return true;
            }
        }
    } catch (const Core::CoreException&) {
        // No list, or one that is not signed: nothing says the folder is ours.
    }
    return false;
}

} // namespace ZolvaInstaller::InstallClient
