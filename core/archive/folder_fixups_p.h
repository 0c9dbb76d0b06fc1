#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

struct archive_entry;

namespace ZolvaInstaller::Core::Archive {

// The folder entries of an extraction: each folder is made (or found) one
// folder at a time from where the extraction works, never through a link,
// and its mode and times are given once everything below it is written (a
// folder without write permission must still take its files), when it is
// still the folder met then. A folder another user swapped for a link or
// for another folder meanwhile gets nothing: a mode or time never reaches
// what a link names, as it would when libarchive gave them by name.
class FolderFixups {
public:
    // Makes the folder of the entry at `path` (absolute, or relative to the
    // working folder): missing folders on the way with 0777 less the
    // file-creation mask, the folder itself writable by its owner until its
    // mode is given; a file or link at its name is replaced; its attributes
    // are set. Empty when done, otherwise what went wrong.
    std::optional<QString> Make(const QByteArray& path, archive_entry* entry);
    // The same for the folder `name` in the open folder `parent`, which
    // stays open until Apply; `shown` names it in messages.
    std::optional<QString> MakeIn(int parent, const QByteArray& name, const QString& shown, archive_entry* entry);
    // Gives every noted folder that is still the folder noted its mode and
    // times, deepest first; the others are logged and left alone.
    void Apply();

private:
    struct Fixup {
        QByteArray path;
        // With a parent (not owned), the folder is its entry `name`.
        int parent = -1;
        QByteArray name;
        mode_t mode = 0;
        bool withTimes = false;
        timespec times[2] = {};
        dev_t device = 0;
        ino_t inode = 0;
    };
    QList<Fixup> fixups;
};

}  // namespace ZolvaInstaller::Core::Archive
