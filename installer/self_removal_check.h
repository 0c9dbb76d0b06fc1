#pragma once

#include <QMultiMap>
#include <QString>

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

    // Empty when the removal may go on; otherwise why nothing is removed.
    QString Refusal(const QMultiMap<QString, QString>& properties) const;

    // Empty when the location may go; otherwise why it stays.
    QString LocationRefusal(const QString& key, const QString& path, const QString& database) const;

private:
    // Why the database keeps everything: it refers to this installer, or
    // holds any record when `recordsMatter`; empty when it lets them go.
    QString DatabaseRefusal(const QString& database, bool recordsMatter) const;

    QString ownFolder;
    QString installerId;
    QString applicationCache;
};

} // namespace ZolvaInstaller::InstallClient
