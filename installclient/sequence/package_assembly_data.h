#pragma once

#include <QString>

namespace ZolvaInstaller::DataModel {
class UnifiedPackageManifest;
}

namespace ZolvaInstaller::InstallClient {

// What the package collector gathers for one package operation: the
// component's files where the graph found them, and the cache folder the
// operation is pointed at.
struct PackageAssemblyData {
    // The id of the operation made for the same node.
    QString id;
    // Where the component's manifest, signature and payloads are found.
    QString payloadDirPath;
    // The per-component cache folder.
    QString location;
    // Not owned.
    DataModel::UnifiedPackageManifest* manifest = nullptr;
    // A removal needs only the payloads the manifest marks as cached.
    bool forRemoval = false;
    // The location is a folder the user asked the packages to be put in,
    // not a cache of the installer's.
    bool downloadOnly = false;
    // Where the manifest and its signature lie when that is not the payload
    // folder: the folder they were fetched into for a package folder others
    // can change (IFileReceiver::FetchFolderFor). Empty: the payload folder.
    QString manifestFolder = QString();
};

} // namespace ZolvaInstaller::InstallClient
