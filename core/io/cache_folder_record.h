#pragma once

#include <QString>
#include <QStringList>

namespace ZolvaInstaller::Core::IO {

// A folder that a run made for its own files in a cache the user may name
// (the download cache, which may be ~/Downloads or a folder holding other
// things of the user's). A record file inside the folder names the entries
// the run puts there; a later clean-up removes those, the partial files
// ("*.part") beside them and the record, and the folder once that leaves it
// empty: never anything else, and nothing at all in a folder without a
// record, which no run made.
class CacheFolderRecord {
public:
    // The name of the record file in the folder.
    static const QString recordFileName;

    // Makes the folder (with missing parents, which are not recorded) and
    // its record naming `entries` (paths relative to the folder), made as
    // "<folder>.making" and renamed once it holds the record, so that a kill
    // never leaves the folder without it (a "<folder>.making" left holding
    // only the record goes with the next Make of the folder); or adds
    // `entries` to the record of a folder made so before. False, recording
    // nothing, for a folder that exists without a record (no run made it)
    // and when the folder or the record cannot be written.
    static bool Make(const QString& folder, const QStringList& entries = {});
    // Whether the folder holds a record: a regular file of this user, not a
    // link, in a real folder of this user.
    static bool IsRecorded(const QString& folder);
    // Removes the recorded entries (reached below the folder without
    // following links, the folders on their way when that empties them), the
    // "*.part" files beside them, then the record and the folder when
    // nothing else is left in it. Entries that are not recorded stay, and so
    // does the record while they do. Does nothing for a folder without a
    // record. True when the folder is gone.
    static bool Remove(const QString& folder);
};

} // namespace ZolvaInstaller::Core::IO
