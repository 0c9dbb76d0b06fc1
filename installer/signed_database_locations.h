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

// Where the back end keeps its cache databases, as the installer's own signed
// manifest and the back end's signed manifest it names give them (for this
// process's role and per machine), never as a command line says: what a
// self-removing copy checks every database it is handed against, and where
// the installer's lock lies.
class SignedDatabaseLocations {
public:
    // Reads the back end's signed manifest from the folder the installer's
    // manifest names; `error` says why when no location is found.
    SignedDatabaseLocations(const DataModel::InstallerManifest& installer, MetaVariables::MetaVariablesManager& variables);

    // The default instance's database files (one per role, without repeats).
    QStringList DefaultDatabases() const { return defaults; }
    QString Error() const { return error; }

    // The folder of the default database that `database` is, or that holds
    // it as an instance's database ("instances/<id>/<its name>"); empty for
    // any other path.
    QString StateFolderOf(const QString& database) const;

private:
    QStringList defaults;
    QString error;
};

} // namespace ZolvaInstaller::InstallClient
