#pragma once

#include <QString>

#include <memory>

namespace ZolvaInstaller::DataModel {
class FileListManifest;
}

namespace ZolvaInstaller::InstallUnits {

// Reads the file list of a unified-package archive ("filelist.json") with the
// manifest loader's file-list converter, from the bytes whose detached
// signature ("<path>.sig") verified.
//
// Throws Core::CoreException "Signature verification failed.\nFailed to verify
// signature of '<path>'" when the signature does not verify,
// Core::Json::JsonParseException when the file is not a JSON object, and the
// converter's Core::CoreException for a document that is not a file list.
std::unique_ptr<DataModel::FileListManifest> LoadSignedFileListManifest(const QString& path);

} // namespace ZolvaInstaller::InstallUnits
