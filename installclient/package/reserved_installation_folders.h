#pragma once

#include <QString>
#include <QStringList>

namespace ZolvaInstaller::InstallClient {

// Folders that can never hold an installation: the root of the file system
// and the user's home folder (each itself; folders below them are fine), and
// folders that belong to something else (the installer's own folder, the
// folder of a loaded package), which neither they nor anything below them
// may be. Paths are compared cleaned, with links resolved where they exist.
class ReservedInstallationFolders {
public:
    // The root, the home folder (of the environment and of the password
    // database) and the folder of the running installer.
    ReservedInstallationFolders();

    // Adds a folder that is not to be installed into, nor below.
    void AddOwnedFolder(const QString& folder);

    // Whether the absolute path is one of the folders above.
    bool Contains(const QString& absolutePath) const;

private:
    QStringList exactFolders;
    QStringList ownedFolders;
};

} // namespace ZolvaInstaller::InstallClient
