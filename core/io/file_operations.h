#pragma once

#include <QFileDevice>
#include <QList>
#include <QString>

namespace ZolvaInstaller::Core::IO {

class DurableWrites;

struct FileCopyData {
    QString source;
    QString destination;
};

// Moves one file or link; an existing destination file is replaced
// atomically. False when nothing was moved.
bool MoveFileEntry(const QString& source, const QString& destination);
// Removes the listed files and links, then the listed directories that are
// empty by then (deepest first). Failures are logged; the files and links
// that could not be removed are returned (absolute and clean). Each entry is
// reached from the root without following any link on the way: an entry that
// cannot be reached (a link or a file where a folder was, no permission) is
// returned as well, whatever it is, never taken for gone. The files of a
// long list of several folders are removed on a few threads side by side,
// a folder's on one; the lines they log come in no set order between folders.
QList<QString> RemoveFSEntries(const QList<QString>& paths);
// The same for entries made below `folder`: the folder is opened as named
// (links above and at it followed, as when the entries were made), the
// entries below it are reached without following links. A listed path that
// does not lie below the folder is returned, untouched.
QList<QString> RemoveFSEntries(const QList<QString>& paths, const QString& folder);
// The same for what an installation made in its folder: nothing is reached
// below a folder something is mounted on (a volume, or a bind mount of a
// folder from elsewhere that a program mounted there): such an entry is
// returned, and what the mount shows stays.
QList<QString> RemoveFSEntriesOnOneMount(const QList<QString>& paths, const QString& folder);
// Removes a file; throws IOException when it exists and cannot be deleted.
void RemoveFile(const QString& path);
// Removes a tree's empty directories bottom-up, the directory included. A
// folder below it that something is mounted on is kept, and nothing in it is
// touched.
void RemoveEmptyDirectoriesDown(const QString& directory);
// Removes empty directories from the path upwards. With `stopAt`, no
// directory outside that folder is removed (the folder itself may be).
void RemoveEmptyDirectoriesUp(const QString& path, const QString& stopAt = QString());
// Copies one file; throws FileNotFoundException or IOException.
void CopyFileQ(const QString& source, const QString& destination, bool overwrite);
// The same, leaving the copy's way to the disk to `batch`: the copy and its
// folder are synced with the batch's other files at its Commit, which the
// caller makes before it relies on the copy surviving a crash.
void CopyFileQ(const QString& source, const QString& destination, bool overwrite, DurableWrites& batch);
// Copies a set of files without overwriting; throws FileNotFoundException or
// CoreException. A transactional copy removes what it wrote when it fails.
void CopyFiles(const QList<FileCopyData>& files, bool skipMissingSources, bool transactional);
// Copies a folder tree (hidden entries included, links kept as links). True
// only when everything was copied.
bool CopyDirectoryRecursively(QString source, QString destination);
// The modes of the folders of machine state: readable by everyone, written
// only by their owner; and of those only their owner may read.
inline constexpr QFileDevice::Permissions machineStateFolderMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
    QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
inline constexpr QFileDevice::Permissions privateFolderMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Makes sure a directory exists; true when it does afterwards. Each folder
// it creates, missing parents included, gets `mode` (less what the process's
// file-creation mask takes away); an existing folder keeps its own.
bool CreateProtectedDirectory(const QString& path, QFileDevice::Permissions mode);
// The same with the mode of machine state.
bool CreateProtectedDirectory(const QString& path, bool unused);
bool ProtectExistingDirectory(const QString& path, bool unused);
// Creates the file's folders and a new file of the given size at `path`
// (size 0 or an empty path: nothing to do): whatever was at the path, a link
// included, loses its name first and is never opened.
bool CreateTestFile(const QString& path, quint64 size);

// What a reservation of disk space did.
enum class SpaceReservation { Reserved, NameTaken, Failed };
// Takes `size` bytes of disk blocks on the volume of the folder of `path`
// and frees them again (no sparse file: the space is really taken), so
// that nothing is left behind whatever stops the process: the blocks go to
// a file without a name in that folder, or, where the file system makes
// none, to the file `path` that loses its name before it gets its blocks
// (ReserveDiskSpaceAtName). Failed with the system's reason in `reason`
// when the blocks cannot be had or the folder is missing.
SpaceReservation ReserveDiskSpace(const QString& path, quint64 size, QString& reason);
// The same through a new file at `path`, removed right after it was made.
// Never opens what is already at the path: then NameTaken, and that entry
// stays untouched.
SpaceReservation ReserveDiskSpaceAtName(const QString& path, quint64 size, QString& reason);

} // namespace ZolvaInstaller::Core::IO
