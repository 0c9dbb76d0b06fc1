#pragma once

#include <QList>
#include <QSet>
#include <QString>

namespace ZolvaInstaller::Core::IO {

// Makes a set of newly written files survive a crash of the machine: each
// file's data and the folders whose entries changed reach the disk, and
// nothing else (no flush of the whole file system, which would also wait for
// other programs' data). The files are handed to the disk all at once before
// the first wait, so that many small files cost about one disk round trip.
class DurableWrites {
public:
    // A file written (or replaced by a rename) since the last Commit; its
    // folder's entries changed too.
    void NoteFile(const QString& path);
    // A folder that got, lost or renamed an entry.
    void NoteFolder(const QString& path);
    // The folders still missing on the way to `folder`; call before they are
    // made, so that they and the folders that get them as entries are noted.
    void NoteFoldersMadeFor(const QString& folder);

    // Syncs what was noted and forgets it; false (with a warning logged for
    // each) when a file or folder could not be synced.
    bool Commit();

private:
    QList<QString> files;
    QSet<QString> folders;
};

} // namespace ZolvaInstaller::Core::IO
