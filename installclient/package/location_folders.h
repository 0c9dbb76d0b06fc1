#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <utility>

namespace ZolvaInstaller::InstallClient {

// The folders the installer made for an installation location, so that a
// location given up (changed again, refused, or never installed into) does
// not leave empty folders behind. Only folders made here are ever removed
// (the folder of that device and inode, reached without following a link),
// only while they are empty real folders, and never recursively: a folder
// the user made, or one something was written into, stays.
class LocationFolders {
public:
    // Makes `folder` with its missing parents and remembers the ones made
    // as pending for the request at hand; false when it could not be made.
    bool Make(const QString& folder);

    // The request for `location` was accepted: the pending folders are kept
    // with it, and the folders made for earlier locations go unless they lie
    // on the way to `location`.
    void Accept(const QString& location);

    // The request was refused: the folders made for it go.
    void Refuse();

    // Every folder made and still empty goes, deepest first (the run ends
    // without having installed).
    void RemoveEmpty();

    QStringList Kept() const { return kept; }

private:
    void RemoveEmptyFolders(QStringList& folders, const QString& keepPath = {}) const;

    QStringList pending; // deepest first
    QStringList kept;    // deepest first
    // What each folder made here was (device and inode), so that only that
    // folder is ever removed.
    QHash<QString, std::pair<quint64, quint64>> identities;
};

} // namespace ZolvaInstaller::InstallClient
