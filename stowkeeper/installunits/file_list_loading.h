#pragma once

#include <QString>

#include <memory>

namespace ZolvaInstaller::DataModel {
class FileListManifest;
}

namespace ZolvaInstaller::InstallUnits {

// Reads the file list of a unified-package archive ("filelist.json"): its
// detached signature ("<path>.sig") must verify first. The document is a
// manifest of type "filelistmanifest"; every object of "files" that has a
// "fileName" becomes a file with the checksums under "sha256", "sha384" and
// "sha512", and every text member of "folderMapping" a mapping entry.
//
// Throws Core::CoreException "Signature verification failed.\nFailed to verify
// signature of '<path>'" when the signature does not verify,
// Core::Json::JsonParseException when the file is not a JSON object, and
// Core::CoreException (the data model's exceptions included) for a document
// that is not a file list.
std::unique_ptr<DataModel::FileListManifest> LoadSignedFileListManifest(const QString& path);

} // namespace ZolvaInstaller::InstallUnits
