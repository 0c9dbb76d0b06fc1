#pragma once

#include "core/archive/i_archive.h"
#include "core/io/folder_handle.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace ZolvaInstaller::InstallUnits {

// What an archive installation put at each of its targets, kept beside the
// file list (the list's name with ".cache" replaced by ".sums"), so that a
// repair rewrites only what is missing or differs and leaves intact files
// untouched.
//
// A state is "F:<size>:<SHA-256>" for a regular file, "L:<link text, hex>"
// for a symbolic link, "D" for a folder and "H:<target, percent-encoded>"
// for a second name of the file recorded at that target (a hard link of the
// archive: it is in place while both names lead to the same file). A file
// or folder also has its permission bits as installed; a link has none
// (its own mode is never used), nor has an entry recorded by a version
// that kept no modes. Each entry also has its owner and group as installed,
// except in the records of versions that kept none.
//
// "M" records the mode (and owner) alone, for files whose content another
// list checks.
inline const QString modeOnlyState = QStringLiteral("M");

struct InstalledEntry {
    QString name;   // the archive entry
    QString target; // clean and absolute
    QString state;
    int mode = -1; // permission bits (07777), or -1: not compared
    // User and group ids, or -1: not recorded.
    qint64 owner = -1;
    qint64 group = -1;
};

QString InstalledEntriesFileOf(const QString& listFile);

// The record of the folders an installation created, beside its file list:
// a removal takes away the empty folders of that record only, so folders
// that were there before (an empty "bin" or "share" of a shared prefix) stay.
QString CreatedFoldersFileOf(const QString& listFile);
// Writes the record (clean absolute paths), replacing it as a whole; throws
// Core::IO::IOException when it cannot be written.
void SaveCreatedFolders(const QString& file, const QList<QString>& folders);
// The recorded folders; empty when there is no record (an installation made
// before such records were kept: every empty folder may go then).
std::optional<QSet<QString>> LoadCreatedFolders(const QString& file);


// The state of what is at the path now; empty when nothing is there or it is
// of another kind (a device, a pipe).
QString CurrentState(const QString& path);

// The permission bits of the file or folder at the path (a link is not
// followed); -1 for a link, anything else or nothing.
int CurrentMode(const QString& path);

// The entry of a target whose content is checked elsewhere: the mode-only
// state with the mode, owner and group of what is at the target now (a mode
// of -1 when that is no file or folder).
InstalledEntry ModeOnlyEntry(const QString& name, const QString& target);

// Whether this run may give entries their recorded owners back: only the
// administrator may hand a file to another user.
bool MayRestoreOwners();

// Gives every entry the state and mode of what is at its target now and
// drops the entries with nothing there. Of targets that are one file, the
// first keeps the file's state and the later ones name it as their source.
// A regular file found in `written` (by target) with the size it has now
// takes the digest recorded while it was written instead of being read
// again.
void RecordCurrentStates(QList<InstalledEntry>& entries,
                         const QHash<QString, Core::Archive::WrittenFileDigest>& written = {});

// The source target of a hard-link state; empty for other states.
QString HardLinkSourceOf(const QString& state);

// Whether what is at the path has the state: only a file of the recorded
// size is hashed.
bool HasState(const QString& path, const QString& state);

// Whether the entry's target has its state and, when they are recorded, its
// mode and (when MayRestoreOwners) its owner and group.
bool InPlace(const InstalledEntry& entry);

// Gives what is at the path the entry's recorded owner and group (when
// MayRestoreOwners; a link itself, not what it leads to), then its recorded
// mode (files and folders); nothing of what is not recorded. A path below
// the clean absolute `installationFolder` is reached from that folder (as
// its path names it) one folder at a time, never through a link. Throws
// Core::IO::IOException when that fails.
void RestoreModeAndOwner(const QString& path, const InstalledEntry& entry,
                         const QString& installationFolder = QString());
// The same for the entry at `path` in the open `folder` that holds it.
void RestoreModeAndOwnerIn(const Core::IO::FolderHandle& folder, const QString& path, const InstalledEntry& entry);

// InPlace of every entry, checked on a few threads at once (reading and
// hashing many small files is bound by the calls, not by the disk).
QList<bool> EntriesInPlace(const QList<InstalledEntry>& entries);

// Written as a whole or not at all; throws Core::IO::IOException.
void SaveInstalledEntries(const QString& file, const QList<InstalledEntry>& entries);
// Throws Core::IO::FileNotFoundException for a missing file and
// Core::IO::IOException for one that cannot be read or is malformed.
QList<InstalledEntry> LoadInstalledEntries(const QString& file);

} // namespace ZolvaInstaller::InstallUnits
