#pragma once

#include <QString>
#include <QStringList>

namespace ZolvaInstaller::DataModel {
class InstallerManifest;
}
namespace ZolvaInstaller::MetaVariables {
class MetaVariablesManager;
}

namespace ZolvaInstaller::InstallClient {

// Where the installer keeps its cache and the back end its program and its
// cache databases, as the installer's own signed manifest and the back end's
// signed manifest it names give them (for this process's role and per
// machine), never as a command line says: what a self-removing copy checks
// every location it is handed against, path for path, and where the
// installer's lock lies.
class SignedStateLocations {
public:
    // Reads the back end's signed manifest from the folder the installer's
    // manifest names; Error() says why when none could be read.
    SignedStateLocations(const DataModel::InstallerManifest& installer, MetaVariables::MetaVariablesManager& variables);

    // The default instance's database files (one per role, without repeats).
    QStringList DefaultDatabases() const { return defaults; }
    // The back end's program folders and the installer's cache folders
    // ("<cache root>/<installer id>") and instances folders, per role.
    QStringList BackEndFolders() const { return backEndFolders; }
    QStringList InstallerCaches() const { return installerCaches; }
    QStringList InstancesFolders() const { return instancesFolders; }
    // The folders the runs fill and empty again: the installer's download
    // cache and the back end's package cache, per role.
    QStringList RunFolders() const { return runFolders; }
    QString Error() const { return error; }

    // The folder of the default database that `database` is, or that holds
    // it as an instance's database ("instances/<id>/<its name>"); empty for
    // any other path.
    QString StateFolderOf(const QString& database) const;
    // The file name of the default database in that folder.
    QString DatabaseNameIn(const QString& stateFolder) const;

private:
    QStringList defaults;
    QStringList backEndFolders;
    QStringList installerCaches;
    QStringList instancesFolders;
    QStringList runFolders;
    QString error;
};

} // namespace ZolvaInstaller::InstallClient
