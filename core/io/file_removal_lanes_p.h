#pragma once

#include "core/io/folder_walk_p.h"

#include <QList>
#include <QString>

#include <vector>

namespace ZolvaInstaller::Core::IO {

// Removes listed files and links of many folders side by side. A folder's
// entries stay together on one lane (the system makes changes to one folder
// one at a time anyway); each lane is a thread with a walk of its own from
// the base, so every entry is still reached without following a link, and
// each removal is logged by the lane that made it, right after it.
class FileRemovalLanes {
public:
    enum class Outcome {
        Removed,   // the file or link is gone
        Missing,   // nothing was there
        Directory, // a folder is there, for the caller to take once empty
        Left,      // it stays (logged with the reason)
    };

    // The lanes a removal of `entries` files spread over `folders` folders
    // gets: one for a few entries or one folder, more where they pay.
    static int LaneCount(qsizetype entries, qsizetype folders);

    // Removes the files and links among `entries` (absolute and clean, below
    // `base`) on up to `lanes` lanes (0: as many as pay); one outcome per
    // entry, in their order. `shown` gives the names the log lines use (the
    // entries when empty); `mounts` whether the walks go onto a folder
    // something is mounted on below the base.
    static std::vector<Outcome> Remove(const QString& base, const QList<QString>& entries,
                                       const QList<QString>& shown = {}, int lanes = 0,
                                       FolderWalk::Mounts mounts = FolderWalk::Mounts::Crossed);
};

} // namespace ZolvaInstaller::Core::IO
