#pragma once

#include <QMultiMap>
#include <QString>
#include <QStringList>

namespace ZolvaInstaller::InstallClient {

// What a self-removing copy of the installer checks, after it has taken the
// installer's lock and before it removes anything: the cache database it
// was told to look at must still refer to nothing of this installer (and to
// nothing at all when the back end's locations are to go), so must the
// other instances' databases it was told of (and hold nothing when the back
// end's program is to go), and every
// location must be one this installer can own. The copy is a process of its
// own that anyone can start with any properties, so nothing it is handed is
// taken on trust.
class SelfRemovalCheck {
public:
    // `ownFolder`: the folder the running copy lies in (the installer's);
    // `installerId`: the id of the installer's own signed manifest;
    // `applicationCache`: the cache folder of this application.
    SelfRemovalCheck(QString ownFolder, QString installerId, QString applicationCache);

    // What the installer's signed manifests give (SignedStateLocations): the
    // installer's cache and instances folders and the back end's folders,
    // which locations of those names must be, path for path; and the folder
    // of the default database, below which every instance's database is
    // found and read again, whatever the command line names. Without them a
    // location of those names is refused.
    void UseSignedLocations(QStringList installerCaches, QStringList instancesFolders, QStringList backEndFolders,
                            QString stateFolder, QString databaseName);

    // Empty when the removal may go on; otherwise why nothing is removed.
    QString Refusal(const QMultiMap<QString, QString>& properties) const;

    // Empty when the location may go; otherwise why it stays.
    QString LocationRefusal(const QString& key, const QString& path, const QString& database) const;

private:
    // Why the database keeps everything: it refers to this installer, or
    // holds any record when `recordsMatter`; empty when it lets them go.
    // `mustExist`: a missing database refuses too, unless the mark of this
    // installer's self-removal names it (that removal took it).
    QString DatabaseRefusal(const QString& database, bool recordsMatter, bool mustExist = false) const;
    // The instance databases below the state folder.
    QStringList InstanceDatabases() const;

    QStringList installerCaches;
    QStringList instancesFolders;
    QStringList backEndFolders;
    QString stateFolder;
    QString databaseName;
    QString ownFolder;
    QString installerId;
    QString applicationCache;
};

} // namespace ZolvaInstaller::InstallClient
