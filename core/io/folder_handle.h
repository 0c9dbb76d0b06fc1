#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>

namespace ZolvaInstaller::Core::IO {

// One entry of a folder as it was met, never through a link: a link is a
// link here, whatever it names.
struct FolderEntry {
    QByteArray name;
    mode_t type = 0; // the S_IFMT bits
    mode_t mode = 0; // the permission bits
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    uid_t owner = 0;
    nlink_t links = 0;

    bool IsFolder() const { return S_ISDIR(type); }
    bool IsLink() const { return S_ISLNK(type); }
    bool IsRegular() const { return S_ISREG(type); }
    bool IsSameAs(const FolderEntry& other) const { return device == other.device && inode == other.inode; }
};

// An open folder through which its entries are opened, created, removed and
// renamed: every name is one segment relative to the folder's descriptor, so
// a folder above that is renamed or swapped for a link while the handle is
// open never leads an operation elsewhere. Links are never followed; a link
// met where a folder is expected is an error (ELOOP or ENOTDIR), and a
// folder opened for an entry that was listed before must still be that entry
// (ESTALE otherwise). Failures leave errno set and return false, -1 or a
// handle that is not open; an operation through a handle that is not open
// fails with the reason the handle could not be opened.
class FolderHandle {
public:
    FolderHandle() = default;
    ~FolderHandle();
    FolderHandle(FolderHandle&& other) noexcept;
    FolderHandle& operator=(FolderHandle&& other) noexcept;
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    // The folder at `path`. Its last segment must be a folder itself, not a
    // link to one; the folders above it are reached as the system resolves
    // them.
    static FolderHandle Open(const QString& path);
    // The folder at `path` as the system resolves the whole path, a link at
    // its end included: the folder something was made in by that name. What
    // is done through the handle afterwards stays in that folder.
    static FolderHandle OpenAsNamed(const QString& path);
    // The same, creating the missing folders of `path` with `mode` (less the
    // file-creation mask) first; `created` gets the folders it made,
    // outermost first.
    static FolderHandle OpenOrCreate(const QString& path, mode_t mode, QList<QString>* created = nullptr);
    // An existing folder as OpenAsNamed opens it; a missing one made as
    // OpenOrCreate makes it.
    static FolderHandle OpenAsNamedOrCreate(const QString& path, mode_t mode);

    bool IsOpen() const { return descriptor >= 0; }
    int Descriptor() const { return descriptor; }
    // The path it was opened by (or reached by from its parent), for messages.
    const QString& Path() const { return path; }
    QString PathOf(const QByteArray& name) const;
    // What the open folder is.
    std::optional<FolderEntry> Self() const;

    // The folder that holds this one (through ".."), named by the parent of
    // this one's path.
    FolderHandle Parent() const;
    // The sub-folder `name`, never through a link.
    FolderHandle Child(const QByteArray& name) const;
    // The sub-folder that `entry` listed, refused when another one has
    // taken its name since.
    FolderHandle Child(const FolderEntry& entry) const;
    // The sub-folder `name`, made with `mode` when missing (`made` says so).
    // A folder made here that something else took the place of before it
    // was opened (a link, another user's folder) fails, with ESTALE for a
    // folder, and `made` stays false: what is at the name is not this run's.
    FolderHandle MakeChild(const QByteArray& name, mode_t mode, bool* made = nullptr) const;
    // The folder `relative` below this one, one segment at a time; with
    // `create`, missing folders are made with `mode` and their paths
    // relative to this folder appended to `created`.
    FolderHandle Below(const QString& relative, bool create = false, mode_t mode = 0755,
                       QList<QString>* created = nullptr) const;

    // What is at `name` (a link described as a link); empty when nothing.
    std::optional<FolderEntry> Entry(const QByteArray& name) const;
    // Every entry but "." and ".."; empty when the folder cannot be read.
    std::optional<QList<FolderEntry>> List() const;

    // Opens the file `name` with `flags` (O_NOFOLLOW and O_CLOEXEC added).
    int OpenFile(const QByteArray& name, int flags, mode_t mode = 0600) const;
    // Unlinks a file or link, or removes an empty folder.
    bool Remove(const QByteArray& name) const;
    bool RemoveFolder(const QByteArray& name) const;
    // Renames `name` to `newName` in `target` (replacing a file there).
    bool Rename(const QByteArray& name, const FolderHandle& target, const QByteArray& newName) const;
    bool MakeLink(const QByteArray& linkTarget, const QByteArray& name) const;
    std::optional<QByteArray> LinkTarget(const QByteArray& name) const;
    // Sets the permission bits of `name`, never those of a link's target.
    bool SetMode(const QByteArray& name, mode_t mode) const;
    // Flushes the folder's entries to the disk.
    bool Sync() const;

    // Puts a copy of the open regular file `source` at `name` in one step:
    // written beside it under a fresh name with `mode`, synced when `sync`,
    // then renamed over `name`, so whatever was at `name` stays as it was
    // unless the copy is complete. Without `replace` an existing entry is
    // kept and the call fails with EEXIST.
    bool PlaceCopy(int source, const QByteArray& name, mode_t mode, bool replace, bool sync) const;
    // The same for a new link with the text `linkTarget`.
    bool PlaceLink(const QByteArray& linkTarget, const QByteArray& name) const;
    // A copy of the open regular file `source` with `mode` that has no name
    // in this folder (its blocks are taken on the folder's volume, and it
    // vanishes with its last descriptor, a kill included): shared blocks
    // where the file system clones, else copied. The descriptor, or -1 with
    // errno set; a failed copy leaves nothing. A copy is called off (-1,
    // ECANCELED) soon after `goOn`, asked between its steps, answers false.
    int MakeNamelessCopy(int source, mode_t mode, const std::function<bool()>& goOn = {}) const;
    // Gives the nameless file open at `file` (made on this folder's volume)
    // the name `name` in this folder in one step, replacing a file there.
    bool PlaceNameless(int file, const QByteArray& name) const;

    // Called with a folder's path where a change of the tree would matter:
    // by tree walks after a folder was listed and before any of its entries
    // is used, by single-entry operations once the folder of their entry is
    // open, and by a rollback before it looks again at what it made. For
    // tests that change the tree at that moment. Not for production use.
    static void SetListedHook(std::function<void(const QString&)> hook);
    static void NotifyListed(const QString& folderPath);
    // Called with the path of each folder MakeChild made, before it is
    // opened. For tests that put something else at its name in that
    // instant. Not for production use.
    static void SetMadeHook(std::function<void(const QString&)> hook);

private:
    FolderHandle(int descriptor, QString path);
    // A handle that is not open and remembers why (errno now).
    static FolderHandle Failure();
    // Whether it is open; when not, errno tells why it was not opened.
    bool Usable() const;
    // Renames the entry `staging` to `name` in this folder; when that fails,
    // removes `staging` (errno tells why the rename failed).
    bool NameStaged(const QByteArray& staging, const QByteArray& name) const;

    int descriptor = -1;
    int error = 0;
    QString path;
};

// Splits a path into the folder that holds its last segment and that segment.
QByteArray LastSegmentOf(const QString& path);

} // namespace ZolvaInstaller::Core::IO
