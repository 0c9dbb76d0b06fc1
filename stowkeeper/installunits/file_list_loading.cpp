/*
 * Loads a file list through the manifest loader's checked read and turns a failed signature into a
 * CoreException whose text names the file.
 */
#include "stowkeeper/installunits/file_list_loading.h"

#include "core/core_exception.h"
#include "datamodel/documents/file_list_manifest.h"
#include "manifestloader/file_list_manifest_converters.h"

namespace ZolvaInstaller::InstallUnits {

std::unique_ptr<DataModel::FileListManifest> LoadSignedFileListManifest(const QString& path)
{
    try {
        // Only SignatureException is translated; whatever else the loader throws reaches the
        // caller unchanged.
        return ManifestFileLoading::FromFileChecked<DataModel::FileListManifest>(path);
    } catch (const Core::SignatureException&) {
        throw Core::CoreException(
            QString("Signature verification failed.\nFailed to verify signature of '%1'").arg(path));
    }
}

} // namespace ZolvaInstaller::InstallUnits
