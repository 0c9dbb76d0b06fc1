#include "core/io/file_operations.h"

#include "core/io/durable_writes.h"
#include "core/io/file_queries.h"
#include "core/io/file_removal_lanes_p.h"
#include "core/io/folder_handle.h"
#include "core/io/folder_walk_p.h"
#include "core/io/io_exception.h"
#include "core/log/log.h"
#include "core/platform/same_mount_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace ZolvaInstaller::Core::IO {

namespace {

QString ReasonOf(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString CleanAbsolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Copies the entry `name` of `from` to `newName` in `to` (replacing what
// is there in one step) and removes the original: a move across volumes.
bool MoveAcrossVolumes(const FolderHandle& from, const QByteArray& name, const FolderEntry& moved,
                       const FolderHandle& to, const QByteArray& newName)
{
    bool placed = false;
    if (moved.IsLink()) {
        const std::optional<QByteArray> linkTarget = from.LinkTarget(name);
        placed = linkTarget && to.PlaceLink(*linkTarget, newName);
    } else {
        const int file = from.OpenFile(name, O_RDONLY | O_NONBLOCK);
        struct stat status;
        placed = file >= 0 && ::fstat(file, &status) == 0 && status.st_dev == moved.device &&
                 status.st_ino == moved.inode && to.PlaceCopy(file, newName, moved.mode, true, false);
        if (file >= 0) {
            ::close(file);
        }
    }
    if (placed && !from.Remove(name)) {
        Log::LogWarning("The moved file {} could not be removed from its old place", from.PathOf(name));
    }
    return placed;
}

} // namespace

bool MoveFileEntry(const QString& source, const QString& destination)
{
    // Both folders are opened once, and what is checked in them is what is
    // moved: a folder swapped for a link after that never takes the file
    // elsewhere.
    const QString from = CleanAbsolute(source);
    const QString to = CleanAbsolute(destination);
    const FolderHandle sourceFolder = FolderHandle::OpenAsNamed(QFileInfo(from).path());
    const QByteArray sourceName = LastSegmentOf(from);
    const std::optional<FolderEntry> moved = sourceFolder.Entry(sourceName);
    if (!moved) {
        Log::LogWarning("Path to move from doesn't exist: {}, skip it.", source);
        return false;
    }
    if (!moved->IsRegular() && !moved->IsLink()) {
        Log::LogWarning("Path to move from is directory: {}, skip it.", source);
        return false;
    }
    const FolderHandle targetFolder = FolderHandle::OpenAsNamedOrCreate(QFileInfo(to).path(), 0777);
    if (!targetFolder.IsOpen()) {
        Log::LogWarning("Failed to move file from {} to {}: {}", source, destination, ReasonOf(errno));
        return false;
    }
    const QByteArray targetName = LastSegmentOf(to);
    if (const std::optional<FolderEntry> existing = targetFolder.Entry(targetName)) {
        if (existing->IsLink()) {
            Log::LogWarning("File path {} is symlink, remove it before move of {}", destination, source);
        } else if (!existing->IsRegular()) {
            Log::LogWarning("Path to move to is directory: {}, skip it.", destination);
            return false;
        } else {
            Log::LogWarning("File path {} exists, remove it before move of {}", destination, source);
        }
    }
    FolderHandle::NotifyListed(targetFolder.Path());
    // The rename replaces an existing destination (or the link itself) in one
    // step, so a failed move never loses the file that was there.
    if (sourceFolder.Rename(sourceName, targetFolder, targetName) ||
        (errno == EXDEV && MoveAcrossVolumes(sourceFolder, sourceName, *moved, targetFolder, targetName))) {
        return true;
    }
    Log::LogWarning("Failed to move file from {} to {}: {}", source, destination, ReasonOf(errno));
    return false;
}

namespace {

QList<QString> RemoveEntriesBelow(const QList<QString>& paths, const QString& folder, FolderWalk::Mounts mounts)
{
    // Every entry is reached from the folder, one segment at a time and
    // without following links: paths longer than the system's limit are
    // removed as well, and a folder replaced by a link since the entries were
    // made never leads the removal elsewhere.
    const QString base = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString prefix = base == "/" ? base : base + "/";
    QList<QString> cleaned;
    QList<QString> given;
    QList<QString> below;
    // Each entry's place among those below the folder; -1 for the folder
    // itself and for an entry outside it.
    QList<qsizetype> places;
    bool baseListed = false;
    for (const QString& path : paths) {
        const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        cleaned.append(absolute);
        places.append(-1);
        if (absolute == base) {
            baseListed = true;
        } else if (!absolute.startsWith(prefix)) {
            Log::LogError(QString("Unable to remove '%1', reason: '%2'.")
                              .arg(absolute, QString("it does not lie in the folder '%1'").arg(base)));
        } else {
            places.last() = below.size();
            given.append(path);
            below.append(absolute);
        }
    }
    const std::vector<FileRemovalLanes::Outcome> outcomes = FileRemovalLanes::Remove(base, below, given, 0, mounts);
    QList<QString> directories;
    QList<QString> left;
    for (qsizetype index = 0; index < paths.size(); ++index) {
        const qsizetype place = places[index];
        if (place < 0) {
            if (cleaned[index] != base) {
                left.append(cleaned[index]);
            }
        } else if (outcomes[size_t(place)] == FileRemovalLanes::Outcome::Directory) {
            directories.append(cleaned[index]);
        } else if (outcomes[size_t(place)] == FileRemovalLanes::Outcome::Left) {
            left.append(cleaned[index]);
        }
    }
    FolderWalk walk(base, mounts);
    std::stable_sort(directories.begin(), directories.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& directory : directories) {
        Log::LogDebug(QString("Removing %1").arg(directory));
        if (walk.Remove(directory, true)) {
            continue;
        }
        if (errno == ENOTEMPTY || errno == EEXIST) {
            Log::LogDebug(QString("Dir %1 is not empty.").arg(directory));
        } else {
            Log::LogError(QString("Unable to remove %1").arg(directory));
        }
    }
    if (baseListed && base != "/") {
        // The folder itself is reached by its name, as the entries below it
        // were; only an empty folder (never a link) goes.
        struct stat status;
        const QByteArray name = QFile::encodeName(base);
        if (::lstat(name.constData(), &status) == 0 && S_ISDIR(status.st_mode) && ::rmdir(name.constData()) != 0 &&
            errno != ENOTEMPTY && errno != EEXIST) {
            Log::LogError(QString("Unable to remove %1").arg(base));
        }
    }
    return left;
}

} // namespace

QList<QString> RemoveFSEntries(const QList<QString>& paths)
{
    return RemoveFSEntries(paths, QStringLiteral("/"));
}

QList<QString> RemoveFSEntries(const QList<QString>& paths, const QString& folder)
{
    return RemoveEntriesBelow(paths, folder, FolderWalk::Mounts::Crossed);
}

QList<QString> RemoveFSEntriesOnOneMount(const QList<QString>& paths, const QString& folder)
{
    return RemoveEntriesBelow(paths, folder, FolderWalk::Mounts::NotCrossed);
}

void RemoveFile(const QString& path)
{
    const QString removed = QString("<RemoveFile>: file '%1' is removed.").arg(path);
    // The entry is looked at and removed through its open folder, so the
    // file removed is the one looked at, wherever the folder is moved to.
    const QString absolute = CleanAbsolute(path);
    const FolderHandle folder = FolderHandle::OpenAsNamed(QFileInfo(absolute).path());
    const QByteArray name = LastSegmentOf(absolute);
    FolderHandle::NotifyListed(folder.Path());
    const std::optional<FolderEntry> entry = folder.Entry(name);
    if (!entry && (errno == ENOENT || errno == ENOTDIR)) {
        Log::LogWarning(QString("<RemoveFile>: %1 does not exist.").arg(path));
        return;
    }
    if (entry && !entry->IsFolder()) {
        if (folder.Remove(name)) {
            Log::LogInfo(removed);
            return;
        }
        // Retry with the owner's write bit only; a file is never left
        // writable for others, and its mode is restored when the retry fails
        // too. The mode goes to this very entry, never to a link's target.
        if (entry->IsRegular() && folder.SetMode(name, entry->mode | S_IWUSR)) {
            if (folder.Remove(name)) {
                Log::LogInfo(removed);
                return;
            }
            folder.SetMode(name, entry->mode);
        }
    }
    throw IOException(QString("<RemoveFile>: file '%1' cannot be deleted.").arg(path));
}

namespace {

// Whether the sub-folder `name` of `folder` is one something is mounted on.
bool IsMountedOn(const FolderHandle& folder, const QByteArray& name)
{
    const int sub = Platform::OpenSubFolderOnSameMount(folder.Descriptor(), name.constData());
    if (sub >= 0) {
        ::close(sub);
        return false;
    }
    return errno == EXDEV;
}

// Removes the empty folders below `folder`, deepest first, each entered
// through its parent and only when it still is the folder listed; true when
// `folder` is empty afterwards.
bool RemoveEmptyFoldersBelow(const FolderHandle& folder)
{
    const std::optional<QList<FolderEntry>> entries = folder.List();
    if (!entries) {
        return false;
    }
    FolderHandle::NotifyListed(folder.Path());
    bool empty = true;
    for (const FolderEntry& entry : *entries) {
        if (!entry.IsFolder()) {
            empty = false; // a file or a link: not part of what is removed
            continue;
        }
        const QString path = folder.PathOf(entry.name);
        if (IsMountedOn(folder, entry.name)) {
            // What the mount shows was not made here, empty folders included.
            Log::LogWarning(
                QString("<RemoveEmptyDirectoriesDown>: directory '%1' is kept: something is mounted on it.").arg(path));
            empty = false;
            continue;
        }
        const FolderHandle sub = folder.Child(entry);
        if (!sub.IsOpen() || !RemoveEmptyFoldersBelow(sub)) {
            Log::LogWarning(QString("<RemoveEmptyDirectoriesDown>: directory '%1' is not empty.").arg(path));
            empty = false;
        } else if (folder.RemoveFolder(entry.name)) {
            Log::LogInfo(QString("<RemoveEmptyDirectoriesDown>: directory '%1' is removed.").arg(path));
        } else {
            Log::LogWarning(QString("<RemoveEmptyDirectoriesDown>: failed to remove directory '%1'.").arg(path));
            empty = false;
        }
    }
    return empty;
}

} // namespace

void RemoveEmptyDirectoriesDown(const QString& directory)
{
    const QString absolute = QDir::cleanPath(QFileInfo(directory).absoluteFilePath());
    const FolderHandle parent = FolderHandle::Open(QFileInfo(absolute).path());
    const QByteArray name = LastSegmentOf(absolute);
    const std::optional<FolderEntry> entry = parent.Entry(name);
    // A link given as the folder is left alone, as is what it names.
    const FolderHandle top = entry && entry->IsFolder() ? parent.Child(*entry) : FolderHandle();
    if (!top.IsOpen()) {
        Log::LogWarning(
            QString("<RemoveEmptyDirectoriesDown>: path '%1' does not exist or is not a directory.").arg(directory));
        return;
    }
    if (!RemoveEmptyFoldersBelow(top)) {
        Log::LogWarning(QString("<RemoveEmptyDirectoriesDown>: directory '%1' is not empty.").arg(directory));
        return;
    }
    if (parent.RemoveFolder(name)) {
        Log::LogInfo(QString("<RemoveEmptyDirectoriesDown>: directory '%1' is removed.").arg(directory));
    } else {
        Log::LogWarning(QString("<RemoveEmptyDirectoriesDown>: failed to remove directory '%1'.").arg(directory));
    }
}

void RemoveEmptyDirectoriesUp(const QString& path, const QString& stopAt)
{
    const QString stop = stopAt.isEmpty() ? QString() : CleanAbsolute(stopAt);
    QString current = path;
    if (!QFileInfo::exists(current)) {
        Log::LogWarning(
            QString("<RemoveEmptyDirectoriesUp>: path '%1' does not exist. Try to find first existing directory.")
                .arg(current));
        current = GetExistingDir(current);
        if (current.isEmpty()) {
            Log::LogWarning(
                QString("<RemoveEmptyDirectoriesUp>: could not find any directories from the path '%1' on the system.")
                    .arg(path));
            return;
        }
    }
    current = CleanAbsolute(current);
    // Each folder is entered through the folder above it, which is reached
    // from the one removed by "..": the folders removed are the ones that
    // were looked at, and a folder on the way swapped for a link ends the
    // walk instead of leading it elsewhere.
    FolderHandle parent = FolderHandle::OpenAsNamed(QFileInfo(current).path());
    for (;;) {
        if (!stop.isEmpty() && current != stop && !current.startsWith(stop == "/" ? stop : stop + "/")) {
            Log::LogInfo(QString("<RemoveEmptyDirectoriesUp>: '%1' is outside '%2', stop.").arg(current, stop));
            return;
        }
        if (current == "/") {
            return;
        }
        const QByteArray name = LastSegmentOf(current);
        const std::optional<FolderEntry> entry = parent.Entry(name);
        if (!entry || !entry->IsFolder()) {
            Log::LogWarning(QString("<RemoveEmptyDirectoriesUp>: path '%1' is not a directory.").arg(current));
            return;
        }
        const std::optional<QList<FolderEntry>> entries = parent.Child(*entry).List();
        if (!entries || !entries->isEmpty()) {
            Log::LogWarning(QString("<RemoveEmptyDirectoriesUp>: directory '%1' is not empty.").arg(current));
            return;
        }
        FolderHandle::NotifyListed(current);
        if (!parent.RemoveFolder(name)) {
            Log::LogWarning(QString("<RemoveEmptyDirectoriesUp>: failed to remove directory '%1'.").arg(current));
            return;
        }
        Log::LogInfo(QString("<RemoveEmptyDirectoriesUp>: directory '%1' is removed.").arg(current));
        current = QFileInfo(current).path();
        FolderHandle above = parent.Parent();
        parent = std::move(above);
    }
}

namespace {

QString Reason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Copies into a fresh file beside the target, through the target's open
// folder, and renames that over the final name: an existing destination
// stays as it was until its replacement is complete (a full disk leaves it
// untouched). With `syncEach` the data reaches the disk before the rename;
// CopyFiles instead syncs the whole set's files and folders together
// afterwards, which is what keeps many small copies fast. The destination
// being the source itself (the same file under another name or through a
// linked folder) is refused with nothing changed.
// The file placed, as it was met in its folder right after (empty when
// nothing was copied).
std::optional<FolderEntry> CopyOneFile(const QString& source, const QString& destination, bool overwrite,
                                       bool syncEach, DurableWrites& durable)
{
    Log::LogInfo(QString("<CopyFileQ>: start copying '%1' -> '%2', overwrite flag: %3")
                     .arg(source, destination, overwrite ? "yes" : "no"));
    const QFileInfo target(destination);
    const QString targetPath = QDir::cleanPath(target.absoluteFilePath());
    const QString targetFolder = QFileInfo(targetPath).path();
    const QByteArray targetName = LastSegmentOf(targetPath);
    if (!overwrite && (target.exists() || target.isSymLink())) {
        Log::LogInfo("<CopyFileQ>: destination file exists. No need to overwrite.");
        return std::nullopt;
    }
    const int from = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (from < 0) {
        if (errno == ENOENT) {
            throw FileNotFoundException(QString("<CopyFileQ>: source file to copy '%1' is not found.").arg(source),
                                        source);
        }
        throw IOException(QString("<CopyFileQ>: cannot open '%1': %2").arg(source, Reason()));
    }
    const auto closeSource = qScopeGuard([from] { ::close(from); });
    struct stat status;
    if (::fstat(from, &status) != 0 || !S_ISREG(status.st_mode)) {
        throw IOException(QString("<CopyFileQ>: '%1' is not a regular file.").arg(source));
    }
    durable.NoteFoldersMadeFor(targetFolder);
    const FolderHandle folder = FolderHandle::OpenOrCreate(targetFolder, 0777);
    if (!folder.IsOpen()) {
        throw IOException(QString("<CopyFileQ>: cannot create destination dir '%1': %2").arg(targetFolder, Reason()));
    }
    const std::optional<FolderEntry> existing = folder.Entry(targetName);
    if (existing && existing->device == status.st_dev && existing->inode == status.st_ino) {
        throw IOException(
            QString("<CopyFileQ>: '%1' and '%2' are the same file; nothing is copied.").arg(source, destination));
    }
    if (existing && existing->IsFolder()) {
        throw IOException(QString("<CopyFileQ>: '%1' is a folder; nothing is copied.").arg(destination));
    }
    if (!folder.PlaceCopy(from, targetName, status.st_mode & 07777, overwrite, syncEach)) {
        throw IOException(QString("<CopyFileQ>: copying of '%1' to '%2' failed: %3").arg(source, targetPath, Reason()));
    }
    const std::optional<FolderEntry> placed = folder.Entry(targetName);
    if (syncEach) {
        if (!folder.Sync()) {
            Log::LogWarning(QString("<CopyFileQ>: the folder '%1' could not be synced.").arg(targetFolder));
        }
    } else {
        durable.NoteFile(targetPath);
    }
    Log::LogInfo(QString("<CopyFileQ>: copying '%1' -> '%2' - done.").arg(source, destination));
    return placed;
}

// Takes back a copy this run placed: only while the entry at its name is
// still the file that was placed, whatever its folder became since.
void RemovePlacedCopy(const QString& path, const FolderEntry& placed)
{
    const QString folderPath = QFileInfo(path).path();
    FolderHandle::NotifyListed(folderPath);
    const FolderHandle folder = FolderHandle::OpenAsNamed(folderPath);
    const std::optional<FolderEntry> entry = folder.Entry(placed.name);
    if (!entry || !entry->IsSameAs(placed) || !folder.Remove(placed.name)) {
        Log::LogWarning(QString("Unable to remove %1").arg(path));
    }
}

} // namespace

void CopyFileQ(const QString& source, const QString& destination, bool overwrite)
{
    DurableWrites durable;
    CopyOneFile(source, destination, overwrite, true, durable);
    durable.Commit();
}

void CopyFileQ(const QString& source, const QString& destination, bool overwrite, DurableWrites& batch)
{
    CopyOneFile(source, destination, overwrite, false, batch);
}

void CopyFiles(const QList<FileCopyData>& files, bool skipMissingSources, bool transactional)
{
    Log::LogInfo(QString("Start copying set of files. Transaction: %1.").arg(transactional ? 1 : 0));
    // Destinations this call wrote itself, with what it put there; only
    // these are rolled back.
    QList<std::pair<QString, FolderEntry>> written;
    DurableWrites durable;
    for (const FileCopyData& file : files) {
        try {
            if (!QFileInfo::exists(file.source)) {
                if (skipMissingSources) {
                    continue;
                }
                throw FileNotFoundException(QString("Source file is missing '%1'.").arg(file.source), file.source);
            }
            if (const std::optional<FolderEntry> placed =
                    CopyOneFile(file.source, file.destination, false, false, durable)) {
                written.append({CleanAbsolute(file.destination), *placed});
            }
        } catch (const CoreException& e) {
            Log::LogError("Files copying failed.");
            if (!transactional) {
                throw CoreException(e.GetReason());
            }
            if (&file != &files.front()) {
                Log::LogInfo("Files copy failed. Rolling back.");
                for (auto it = written.crbegin(); it != written.crend(); ++it) {
                    RemovePlacedCopy(it->first, it->second);
                }
            }
            throw CoreException("Files copying failed");
        }
    }
    durable.Commit();
    Log::LogInfo("All files are copied.");
}

namespace {

// Copies the entries of `from` into `to`, entering each sub-folder through
// its open parent and only when it is still the folder listed; files keep
// their modes, links are copied as links, folders get their modes once
// filled (so a read-only folder can be copied too).
bool CopyTree(const FolderHandle& from, const FolderHandle& to)
{
    const std::optional<QList<FolderEntry>> entries = from.List();
    if (!entries) {
        Log::LogWarning("Fail to read folder: [{0}]", from.Path());
        return false;
    }
    FolderHandle::NotifyListed(from.Path());
    for (const FolderEntry& entry : *entries) {
        bool copied = false;
        if (entry.IsLink()) {
            const std::optional<QByteArray> linkTarget = from.LinkTarget(entry.name);
            copied = linkTarget && to.MakeLink(*linkTarget, entry.name);
        } else if (entry.IsFolder()) {
            const FolderHandle sub = from.Child(entry);
            bool made = false;
            const FolderHandle copy = sub.IsOpen() ? to.MakeChild(entry.name, 0700, &made) : FolderHandle();
            if (!copy.IsOpen() || !made) {
                Log::LogWarning("Fail to create folder: [{0}]", to.PathOf(entry.name));
                return false;
            }
            if (!CopyTree(sub, copy)) {
                return false;
            }
            copied = ::fchmod(copy.Descriptor(), entry.mode) == 0;
        } else if (entry.IsRegular()) {
            const int file = from.OpenFile(entry.name, O_RDONLY | O_NONBLOCK);
            struct stat status;
            copied = file >= 0 && ::fstat(file, &status) == 0 && status.st_ino == entry.inode &&
                     status.st_dev == entry.device && to.PlaceCopy(file, entry.name, entry.mode, false, false);
            if (file >= 0) {
                ::close(file);
            }
        }
        if (!copied) {
            Log::LogWarning("Fail to copy file from [{0}] to [{1}]", from.PathOf(entry.name), to.PathOf(entry.name));
            return false;
        }
    }
    return true;
}

// Whether `folder` is `ancestor` or lies below it, going up by "..".
bool IsSameOrBelow(const FolderHandle& folder, const FolderEntry& ancestor)
{
    FolderHandle current = folder.Below(".");
    for (int depth = 0; current.IsOpen() && depth < 4096; ++depth) {
        const std::optional<FolderEntry> self = current.Self();
        if (!self) {
            return false;
        }
        if (self->IsSameAs(ancestor)) {
            return true;
        }
        FolderHandle parent = current.Child("..");
        const std::optional<FolderEntry> up = parent.Self();
        if (!up || up->IsSameAs(*self)) {
            return false; // the root
        }
        current = std::move(parent);
    }
    return false;
}

} // namespace

bool CopyDirectoryRecursively(QString source, QString destination)
{
    Log::LogInfo(QString("Copy recursively '%1' -> '%2'.").arg(source, destination));
    const FolderHandle from = FolderHandle::Open(source);
    const std::optional<FolderEntry> sourceFolder = from.Self();
    if (!sourceFolder) {
        Log::LogWarning("Source folder not exist: [{0}]", source);
        return false;
    }
    const QString target = QDir::cleanPath(QFileInfo(destination).absoluteFilePath());
    const FolderHandle parent = FolderHandle::Open(QFileInfo(target).path());
    if (parent.IsOpen() && IsSameOrBelow(parent, *sourceFolder)) {
        Log::LogWarning("The folder [{0}] lies inside [{1}]; it is not copied into itself.", destination, source);
        return false;
    }
    bool made = false;
    const FolderHandle to = parent.MakeChild(LastSegmentOf(target), 0700, &made);
    if (!to.IsOpen() || (!made && IsSameOrBelow(to, *sourceFolder))) {
        Log::LogWarning("Fail to create folder: [{0}]", destination);
        return false;
    }
    if (!CopyTree(from, to) || (made && ::fchmod(to.Descriptor(), sourceFolder->mode) != 0)) {
        return false;
    }
    Log::LogInfo("Directory is copied.");
    return true;
}

namespace {

mode_t UnixMode(QFileDevice::Permissions permissions)
{
    mode_t mode = 0;
    const std::pair<QFileDevice::Permission, mode_t> bits[] = {
        {QFileDevice::ReadOwner, S_IRUSR}, {QFileDevice::WriteOwner, S_IWUSR}, {QFileDevice::ExeOwner, S_IXUSR},
        {QFileDevice::ReadGroup, S_IRGRP}, {QFileDevice::WriteGroup, S_IWGRP}, {QFileDevice::ExeGroup, S_IXGRP},
        {QFileDevice::ReadOther, S_IROTH}, {QFileDevice::WriteOther, S_IWOTH}, {QFileDevice::ExeOther, S_IXOTH}};
    for (const auto& [permission, bit] : bits) {
        if (permissions.testFlag(permission)) {
            mode |= bit;
        }
    }
    return mode;
}

// Creates the missing folders of `path`, outermost first, each with `mode`.
bool MakeFolders(const QString& path, mode_t mode)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList missing;
    for (QString folder = absolute; !QFileInfo(folder).isDir(); folder = QFileInfo(folder).path()) {
        if (QFileInfo(folder).path() == folder) {
            return false;
        }
        missing.prepend(folder);
    }
    for (const QString& folder : missing) {
        if (::mkdir(QFile::encodeName(folder).constData(), mode) != 0 && !(errno == EEXIST && QFileInfo(folder).isDir())) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool CreateProtectedDirectory(const QString& path, bool)
{
    return CreateProtectedDirectory(path, machineStateFolderMode);
}

bool CreateProtectedDirectory(const QString& path, QFileDevice::Permissions mode)
{
    Log::LogInfo(QString("CreateProtectedDirectory started for '%1'").arg(path));
    if (path.isEmpty()) {
        Log::LogError("CreateProtectedDirectory: The path is empty");
        return false;
    }
    if (QFileInfo(path).isDir()) {
        // An existing folder is protected as it is; its content (empty
        // sub-folders included) belongs to whoever made it.
        Log::LogWarning(QString("CreateProtectedDirectory: The path already exists '%1'").arg(path));
        return ProtectExistingDirectory(path, false);
    }
    return MakeFolders(path, UnixMode(mode));
}

bool ProtectExistingDirectory(const QString& path, bool)
{
    Log::LogInfo(QString("ProtectExistingDirectory started for '%1'").arg(path));
    if (path.isEmpty()) {
        Log::LogError("ProtectExistingDirectory: Path is empty");
        return false;
    }
    if (QFileInfo(path).isDir()) {
        return true;
    }
    Log::LogError(QString("ProtectExistingDirectory: Path doesn't exist '%1'").arg(path));
    return false;
}

bool CreateTestFile(const QString& path, quint64 size)
{
    if (size == 0 || path.isEmpty()) {
        return true;
    }
    try {
        Log::LogInfo(QString("Create test file %1 of size %2 bytes.").arg(path, QString::number(size)));
        // The file is made in its folder and sized through the descriptor it
        // was made with: what was at the name (a file or a link) loses it
        // first and is never opened.
        const QString absolute = CleanAbsolute(path);
        const FolderHandle folder = FolderHandle::OpenOrCreate(QFileInfo(absolute).path(), 0777);
        const QByteArray name = LastSegmentOf(absolute);
        const std::optional<FolderEntry> existing = folder.Entry(name);
        int file = -1;
        if (folder.IsOpen() && !(existing && existing->IsFolder()) && (!existing || folder.Remove(name))) {
            file = folder.OpenFile(name, O_WRONLY | O_CREAT | O_EXCL, 0666);
        }
        const bool sized = file >= 0 && ::ftruncate(file, off_t(size)) == 0;
        const QString reason = Reason();
        if (file >= 0 && ::close(file) == 0 && sized) {
            return true;
        }
        Log::LogWarning(
            QString("Fail to create file %1 of size %2 bytes: %3").arg(path, QString::number(size), reason));
    } catch (...) {
        Log::LogWarning(QString("Cannot create file %1 of size %2 bytes.").arg(path, QString::number(size)));
    }
    return false;
}

namespace {

// Allocates the blocks for the open file and closes it.
SpaceReservation AllocateAndClose(int descriptor, quint64 size, QString& reason)
{
    // posix_fallocate reports its error as its result, not through errno.
    const int allocation = size == 0 ? 0 : posix_fallocate(descriptor, 0, off_t(size));
    const int closeError = close(descriptor) == 0 ? 0 : errno;
    if (allocation != 0 || closeError != 0) {
        reason = QString::fromLocal8Bit(std::strerror(allocation != 0 ? allocation : closeError));
        return SpaceReservation::Failed;
    }
    return SpaceReservation::Reserved;
}

} // namespace

SpaceReservation ReserveDiskSpaceAtName(const QString& path, quint64 size, QString& reason)
{
    const QByteArray name = QFile::encodeName(path);
    const int descriptor = open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        const int error = errno;
        reason = QString::fromLocal8Bit(std::strerror(error));
        return error == EEXIST ? SpaceReservation::NameTaken : SpaceReservation::Failed;
    }
    // Nameless before it holds a block: a kill from here on leaves nothing.
    unlink(name.constData());
    return AllocateAndClose(descriptor, size, reason);
}

SpaceReservation ReserveDiskSpace(const QString& path, quint64 size, QString& reason)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int descriptor = open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (descriptor >= 0) {
        return AllocateAndClose(descriptor, size, reason);
    }
    const int error = errno;
    // File systems without nameless files say so in one of these ways.
    if (error != EOPNOTSUPP && error != EISDIR && error != EINVAL) {
        reason = QString::fromLocal8Bit(std::strerror(error));
        return SpaceReservation::Failed;
    }
    return ReserveDiskSpaceAtName(path, size, reason);
}

} // namespace ZolvaInstaller::Core::IO
