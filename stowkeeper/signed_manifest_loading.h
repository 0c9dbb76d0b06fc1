#pragma once

#include "core/core_exception.h"
#include "core/utils/signature_check.h"
#include "manifestloader/manifest_file_loading.h"

#include <QString>

#include <memory>

namespace ZolvaInstaller::Stowkeeper {

// Reads a manifest that must carry a valid detached signature. The bytes that
// are parsed are the bytes whose signature was checked, so a file changed
// after the check cannot slip in. A missing, foreign or broken signature
// throws Core::CoreException "Signature verification failed." followed by
// a sentence that names the file and what is wrong with it, and leaves
// `storedPath` as it was; once the signature is good the path is stored,
// also when the document then fails to parse or convert (that exception
// passes unchanged).
template <class Manifest> std::shared_ptr<Manifest> LoadSignedManifest(const QString& path, QString& storedPath)
{
    try {
        std::shared_ptr<Manifest> manifest = ManifestFileLoading::FromFileChecked<Manifest>(path);
        storedPath = path;
        return manifest;
    } catch (const Core::SignatureException&) {
        throw Core::CoreException(
            QString("Signature verification failed. %1").arg(Core::Utils::Signature::DescribeRefusal(path)));
    } catch (...) {
        storedPath = path;
        throw;
    }
}

} // namespace ZolvaInstaller::Stowkeeper
