/*
 * Works on folders through open descriptors, so that a folder once opened stays the same one even
 * if its path is renamed or replaced meanwhile. A handle comes from one of the Open functions or
 * from another handle (Child, MakeChild, Below, Parent), owns its descriptor and closes it when
 * destroyed. A failed open gives a handle that carries the errno, and Usable hands that reason to
 * later calls. New files and links are first completed under a staging name, or without a name,
 * and then renamed into place, so the final name never shows a half-written copy. Two process-wide
 * hooks report folders made and folders listed.
 */
#include "core/io/folder_handle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace ZolvaInstaller::Core::IO {

namespace {

// The hook lives in a function-local static, made at first use; the reference lets the setter and
// the caller reach the same object.
std::function<void(const QString&)>& ListedHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

std::function<void(const QString&)>& MadeHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

// Splits st_mode in two: 0100644 gives the type 0100000 (a regular file) and the mode 0644.
FolderEntry EntryFrom(const QByteArray& name, const struct stat& status)
{
    FolderEntry entry;
    entry.name = name;
    entry.type = status.st_mode & S_IFMT;
    entry.mode = status.st_mode & 07777;
    entry.device = status.st_dev;
    entry.inode = status.st_ino;
    entry.size = status.st_size;
    entry.owner = status.st_uid;
    entry.links = status.st_nlink;
    return entry;
}

// Keeps errno across the clean-up calls of a failure path.
class ErrnoKeeper {
public:
    // Must be constructed while errno still holds the failure, that is, before the clean-up call
    // it shields.
    ErrnoKeeper() : saved(errno) {}
    ~ErrnoKeeper() { errno = saved; }
    ErrnoKeeper(const ErrnoKeeper&) = delete;
    ErrnoKeeper& operator=(const ErrnoKeeper&) = delete;

private:
    int saved;
};

// A copy that may be called off (`goOn` answers false) goes in steps of
// this size, so that it ends soon after; it then fails with ECANCELED.
constexpr size_t stepOfACopyCalledOff = 8 << 20;

// An empty `goOn` means the copy cannot be called off.
bool CalledOff(const std::function<bool()>& goOn)
{
    if (goOn && !goOn()) {
        errno = ECANCELED;
        return true;
    }
    return false;
}

// Tries the kernel's copy first and falls back to reading and writing by hand. The source is read
// from its start whatever its file position, since every read names its own offset.
bool CopyContent(int source, int target, const std::function<bool()>& goOn = {})
{
    // copy_file_range advances this offset for the source and the target's own file position for
    // the writes, so the fallback below resumes both at the same byte.
    off_t offset = 0;
    const size_t step = goOn ? stepOfACopyCalledOff : size_t(1) << 30;
    for (;;) {
        if (CalledOff(goOn)) {
            return false;
        }
        const ssize_t copied = ::copy_file_range(source, &offset, target, nullptr, step, 0);
        if (copied == 0) {
            return true;
        }
        if (copied > 0) {
            continue;
        }
        if (errno == EINTR) {
            continue;
        }
        // These errors say that this pair of files or this kernel cannot do it; others, such as a
        // full disk, would hit the fallback too and end the copy.
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EBADF) {
            return false;
        }
        break; // no kernel copy between these two: copy by hand from where it stopped
    }
    char buffer[1 << 16];
    // Counts a whole buffer per turn, even after a short read: with steps of 8 MiB and a buffer of
    // 64 KiB, `goOn` is asked every 128 turns.
    for (off_t sinceLook = 0;; sinceLook += off_t(sizeof buffer)) {
        if (sinceLook >= off_t(step)) {
            sinceLook = 0;
            if (CalledOff(goOn)) {
                return false;
            }
        }
        const ssize_t got = ::pread(source, buffer, sizeof buffer, offset);
        if (got == 0) {
            return true;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        offset += got;
        // A write may take fewer bytes than offered, so the rest is offered again until the buffer
        // is through.
        for (ssize_t written = 0; written < got;) {
            const ssize_t now = ::write(target, buffer + written, size_t(got - written));
            if (now < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return false;
            }
            written += now;
        }
    }
}

// For "setup" and the random number 0x1f this gives ".setup.1f.part". It lies in the folder of the
// final name, so the later rename stays within one folder. A clash is not ruled out, but the calls
// that create the entry fail on a taken name.
QByteArray StagingName(const QByteArray& name)
{
    return "." + name + "." + QByteArray::number(QRandomGenerator::global()->generate(), 16) + ".part";
}

} // namespace

// Cleaning drops a trailing "/", so "/a/b/" gives "b"; a path without "/" is returned whole, and
// "/" gives an empty name.
QByteArray LastSegmentOf(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    return QFile::encodeName(clean.mid(clean.lastIndexOf('/') + 1));
}

FolderHandle::FolderHandle(int descriptor, QString path) : descriptor(descriptor), path(std::move(path)) {}

// Takes the reason from errno, so it must be called before anything else can change errno.
FolderHandle FolderHandle::Failure()
{
    FolderHandle failed;
    failed.error = errno;
    return failed;
}

FolderHandle::~FolderHandle()
{
    // Handles are often destroyed on the way out of a failing method; the caller must still find
    // that method's errno.
    if (descriptor >= 0) {
        ErrnoKeeper keep;
        ::close(descriptor);
    }
}

// The source is left with -1, so only one of the two handles ever closes the descriptor.
FolderHandle::FolderHandle(FolderHandle&& other) noexcept
    : descriptor(std::exchange(other.descriptor, -1)), error(other.error), path(std::move(other.path))
{
}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept
{
    if (this != &other) {
        // In `handle = handle.MakeChild(...)` the child is already open when the parent is closed
        // here, so a walk downwards holds its place without a gap.
        if (descriptor >= 0) {
            ::close(descriptor);
        }
        descriptor = std::exchange(other.descriptor, -1);
        error = other.error;
        path = std::move(other.path);
    }
    return *this;
}

// O_NOFOLLOW concerns the last segment only: a link there is refused, while links above it are
// followed.
FolderHandle FolderHandle::Open(const QString& path)
{
    if (path.isEmpty()) {
        errno = ENOENT;
        return Failure();
    }
    // Cleaned, so that no trailing "/" makes the system follow a link at the end.
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const int folder = ::open(QFile::encodeName(clean).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        return Failure();
    }
    return FolderHandle(folder, clean);
}

// Differs from Open in that a link at the end of the path is followed too.
FolderHandle FolderHandle::OpenAsNamed(const QString& path)
{
    if (path.isEmpty()) {
        errno = ENOENT;
        return Failure();
    }
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const int folder = ::open(QFile::encodeName(clean).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        return Failure();
    }
    return FolderHandle(folder, clean);
}

FolderHandle FolderHandle::OpenAsNamedOrCreate(const QString& path, mode_t mode)
{
    FolderHandle handle = OpenAsNamed(path);
    // Only a missing folder leads to creation. A link whose target is gone also gives ENOENT here,
    // but OpenOrCreate then refuses the link instead of replacing it.
    if (!handle.IsOpen() && errno == ENOENT) {
        handle = OpenOrCreate(path, mode);
    }
    return handle;
}

// Climbs to the nearest existing folder, then makes the missing ones downwards from its handle.
// `created` gets the absolute paths of those this call made, outermost first, and keeps them when
// a later one fails.
FolderHandle FolderHandle::OpenOrCreate(const QString& path, mode_t mode, QList<QString>* created)
{
    FolderHandle handle = Open(path);
    if (handle.IsOpen() || errno != ENOENT) {
        return handle;
    }
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList missing;
    for (;;) {
        const QString parent = QFileInfo(existing).path();
        if (parent == existing) {
            errno = ENOENT;
            return Failure();
        }
        // For "/srv/a/b" with only "/srv" there, `missing` becomes "a", "b", the order in which
        // they are made.
        missing.prepend(QFileInfo(existing).fileName());
        existing = parent;
        handle = Open(existing);
        if (handle.IsOpen()) {
            break;
        }
        // Something other than absence stops the climb, such as a file or a link where the nearest
        // existing folder should be.
        if (errno != ENOENT) {
            return Failure();
        }
    }
    for (const QString& segment : missing) {
        bool made = false;
        handle = handle.MakeChild(QFile::encodeName(segment), mode, &made);
        if (!handle.IsOpen()) {
            return Failure();
        }
        if (made && created != nullptr) {
            created->append(handle.Path());
        }
    }
    return handle;
}

// The root's path already ends in "/", so "etc" below it becomes "/etc" and not "//etc".
QString FolderHandle::PathOf(const QByteArray& name) const
{
    const QString decoded = QFile::decodeName(name);
    return path.endsWith('/') ? path + decoded : path + '/' + decoded;
}

std::optional<FolderEntry> FolderHandle::Self() const
{
    struct stat status;
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0) {
        return std::nullopt;
    }
    return EntryFrom(QByteArray("."), status);
}

FolderHandle FolderHandle::Parent() const
{
    if (!Usable()) {
        return Failure();
    }
    const int parent = ::openat(descriptor, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) {
        return Failure();
    }
    return FolderHandle(parent, QFileInfo(path).path());
}

FolderHandle FolderHandle::Child(const QByteArray& name) const
{
    if (!Usable()) {
        return Failure();
    }
    // O_NOFOLLOW guards only the last segment, so a name with "/" could pass through a link and is
    // refused. "." is allowed: Below uses it to get a second descriptor of this folder.
    if (name.isEmpty() || name.contains('/')) {
        errno = EINVAL;
        return Failure();
    }
    const int child = ::openat(descriptor, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child < 0) {
        return Failure();
    }
    return FolderHandle(child, PathOf(name));
}

// Opens a folder seen in an earlier listing. The name may have been given to another folder since,
// so the opened one is compared with the entry and ESTALE reported when they differ.
FolderHandle FolderHandle::Child(const FolderEntry& entry) const
{
    if (!entry.IsFolder()) {
        errno = ENOTDIR;
        return Failure();
    }
    FolderHandle child = Child(entry.name);
    if (!child.IsOpen()) {
        return child;
    }
    const std::optional<FolderEntry> opened = child.Self();
    if (!opened || !opened->IsSameAs(entry)) {
        errno = ESTALE;
        return Failure();
    }
    return child;
}

FolderHandle FolderHandle::MakeChild(const QByteArray& name, mode_t mode, bool* made) const
{
    if (made != nullptr) {
        *made = false;
    }
    if (!Usable()) {
        return Failure();
    }
    if (name.isEmpty() || name.contains('/') || name == "." || name == "..") {
        errno = EINVAL;
        return Failure();
    }
    if (::mkdirat(descriptor, name.constData(), mode) != 0) {
        // An existing folder is opened as it is, keeping its mode and owner, and `made` stays
        // false; a file or link at the name makes Child fail.
        return errno == EEXIST ? Child(name) : Failure();
    }
    // Runs after the folder is made and before it is opened, so a hook can act in just that
    // interval.
    if (MadeHook()) {
        MadeHook()(PathOf(name));
    }
    // Whoever may change this folder can put something else at the name
    // before it is opened: a link is never opened, and only a folder of this
    // user is taken for the one made; another user's is not the run's to
    // fill or to remove. Whether it is empty tells nothing: the run's other
    // threads (the lanes of a download batch) may already be writing into
    // the folder they found made.
    FolderHandle child = Child(name);
    if (!child.IsOpen()) {
        return child;
    }
    const std::optional<FolderEntry> opened = child.Self();
    if (!opened || opened->owner != ::geteuid()) {
        errno = ESTALE;
        return Failure();
    }
    if (made != nullptr) {
        *made = true;
    }
    return child;
}

FolderHandle FolderHandle::Below(const QString& relative, bool create, mode_t mode, QList<QString>* created) const
{
    // Cleaning resolves inner "..", so "a/../b" becomes "b"; what still starts with "..", such as
    // "../x", would leave this folder and is refused below before anything is made.
    QStringList segments = QDir::cleanPath(relative).split('/', Qt::SkipEmptyParts);
    segments.removeAll(QStringLiteral("."));
    FolderHandle current = Child(".");
    QString reached;
    for (const QString& segment : segments) {
        if (!current.IsOpen()) {
            break;
        }
        if (segment == "..") {
            errno = EINVAL;
            return Failure();
        }
        // `created` receives paths relative to this folder, unlike the absolute ones of
        // OpenOrCreate.
        reached = reached.isEmpty() ? segment : reached + '/' + segment;
        bool made = false;
        current = create ? current.MakeChild(QFile::encodeName(segment), mode, &made)
                         : current.Child(QFile::encodeName(segment));
        if (made && created != nullptr) {
            created->append(reached);
        }
    }
    if (current.IsOpen()) {
        // The walk began at Child("."), whose path ends in "/."; the path is set anew so that
        // "a/b" below "/srv" reads "/srv/a/b".
        current.path = segments.isEmpty() ? path : PathOf(QFile::encodeName(segments.join('/')));
    }
    return current;
}

// A link is described itself, not its target.
std::optional<FolderEntry> FolderHandle::Entry(const QByteArray& name) const
{
    struct stat status;
    if (!Usable() || ::fstatat(descriptor, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    return EntryFrom(name, status);
}

std::optional<QList<FolderEntry>> FolderHandle::List() const
{
    if (!Usable()) {
        return std::nullopt;
    }
    // The listing gets a descriptor of its own: fdopendir takes it over.
    const int copy = ::openat(descriptor, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0) {
        return std::nullopt;
    }
    DIR* stream = ::fdopendir(copy);
    if (stream == nullptr) {
        ErrnoKeeper keep;
        ::close(copy);
        return std::nullopt;
    }
    QList<FolderEntry> entries;
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // cleared again after each entry, because looking up a vanished one sets it.
    errno = 0;
    while (const dirent* item = ::readdir(stream)) {
        const QByteArray name(item->d_name);
        if (name == "." || name == "..") {
            continue;
        }
        // An entry gone since the folder was read is simply not there.
        if (std::optional<FolderEntry> entry = Entry(name)) {
            entries.append(*entry);
        }
        errno = 0;
    }
    const int error = errno;
    ::closedir(stream);
    if (error != 0) {
        errno = error;
        return std::nullopt;
    }
    return entries;
}

// The caller owns the returned descriptor and must close it; `mode` counts only when the flags
// create a file.
int FolderHandle::OpenFile(const QByteArray& name, int flags, mode_t mode) const
{
    if (!Usable()) {
        return -1;
    }
    return ::openat(descriptor, name.constData(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

// Without AT_REMOVEDIR a folder is refused, and a link is removed itself.
bool FolderHandle::Remove(const QByteArray& name) const
{
    return Usable() && ::unlinkat(descriptor, name.constData(), 0) == 0;
}

// The system removes only an empty folder, so nothing inside can be lost.
bool FolderHandle::RemoveFolder(const QByteArray& name) const
{
    return Usable() && ::unlinkat(descriptor, name.constData(), AT_REMOVEDIR) == 0;
}

// An existing file at the new name is replaced in one step. Both folders must be on one file
// system, else it fails with EXDEV.
bool FolderHandle::Rename(const QByteArray& name, const FolderHandle& target, const QByteArray& newName) const
{
    return Usable() && target.Usable() &&
           ::renameat(descriptor, name.constData(), target.descriptor, newName.constData()) == 0;
}

bool FolderHandle::MakeLink(const QByteArray& linkTarget, const QByteArray& name) const
{
    return Usable() && ::symlinkat(linkTarget.constData(), descriptor, name.constData()) == 0;
}

std::optional<QByteArray> FolderHandle::LinkTarget(const QByteArray& name) const
{
    QByteArray target(4096, Qt::Uninitialized);
    const ssize_t length = ::readlinkat(descriptor, name.constData(), target.data(), size_t(target.size()));
    // readlinkat cuts a long target without saying so. A result that fills all 4096 bytes may have
    // been cut and is taken for a failure.
    if (length < 0 || length >= target.size()) {
        return std::nullopt;
    }
    target.truncate(length);
    return target;
}

bool FolderHandle::SetMode(const QByteArray& name, mode_t mode) const
{
    // Opened without following a link, so the mode goes to this very entry.
    const int file = OpenFile(name, O_PATH);
    if (file < 0) {
        return false;
    }
    struct stat status;
    bool done = false;
    if (::fstat(file, &status) == 0 && !S_ISLNK(status.st_mode)) {
        // fchmod does not accept an O_PATH descriptor, so the mode is set through its entry below
        // /proc, for descriptor 7 "/proc/self/fd/7". A link was ruled out just before.
        const QByteArray procPath = "/proc/self/fd/" + QByteArray::number(file);
        done = ::chmod(procPath.constData(), mode) == 0;
    } else {
        errno = ELOOP;
    }
    ErrnoKeeper keep;
    ::close(file);
    return done;
}

// Puts the reason of the failed open back into errno, so a call on a failed handle reports why the
// open failed.
bool FolderHandle::Usable() const
{
    if (descriptor < 0) {
        errno = error != 0 ? error : EBADF;
        return false;
    }
    return true;
}

// Makes the names in the folder durable, such as one just renamed into place; the contents of its
// files need a sync of their own.
bool FolderHandle::Sync() const
{
    return descriptor >= 0 && ::fsync(descriptor) == 0;
}

bool FolderHandle::PlaceCopy(int source, const QByteArray& name, mode_t mode, bool replace, bool sync) const
{
    const QByteArray staging = StagingName(name);
    // O_EXCL refuses a name already taken, and 0600 keeps other users out until the content is
    // complete and the final mode is set.
    const int target = OpenFile(staging, O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (target < 0) {
        return false;
    }
    // The data is synced before the rename, so that after a crash the final name does not stand
    // for content that never reached the disk. The rename itself becomes durable only with a Sync
    // of the folder.
    bool done = CopyContent(source, target) && ::fchmod(target, mode & 07777) == 0 && (!sync || ::fdatasync(target) == 0);
    {
        ErrnoKeeper keep;
        // close can be the first call to report a failed write, so its failure also keeps the copy
        // from being placed.
        if (::close(target) != 0 && done) {
            done = false;
        }
    }
    if (done) {
        // RENAME_NOREPLACE checks and renames in one step, so an entry that appears at the name
        // meanwhile makes the call fail and is not overwritten.
        done = replace ? Rename(staging, *this, name)
                       : ::renameat2(descriptor, staging.constData(), descriptor, name.constData(), RENAME_NOREPLACE) == 0;
    }
    if (!done) {
        ErrnoKeeper keep;
        ::unlinkat(descriptor, staging.constData(), 0);
    }
    return done;
}

bool FolderHandle::PlaceLink(const QByteArray& linkTarget, const QByteArray& name) const
{
    // symlinkat cannot replace an existing entry, whereas a rename can, hence the detour over a
    // staging name.
    const QByteArray staging = StagingName(name);
    return MakeLink(linkTarget, staging) && NameStaged(staging, name);
}

// Returns an open descriptor the caller must close. Until PlaceNameless names it, the file
// vanishes with its last descriptor, so even a killed process leaves nothing behind.
int FolderHandle::MakeNamelessCopy(int source, mode_t mode, const std::function<bool()>& goOn) const
{
    if (!Usable()) {
        return -1;
    }
    const int target = ::openat(descriptor, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (target < 0) {
        return -1;
    }
    // FICLONE shares the source's blocks where the file system can, without asking `goOn`; when it
    // fails, the content is copied.
    if ((::ioctl(target, FICLONE, source) == 0 || CopyContent(source, target, goOn)) &&
        ::fchmod(target, mode & 07777) == 0) {
        return target;
    }
    ErrnoKeeper keep;
    ::close(target);
    return -1;
}

// Gives the file a staging name and renames it, as linkat refuses a taken name. The descriptor
// stays open and the caller's.
bool FolderHandle::PlaceNameless(int file, const QByteArray& name) const
{
    if (!Usable()) {
        return false;
    }
    const QByteArray staging = StagingName(name);
    // Naming a descriptor needs the capability to read any file, which a
    // user lacks; its entry below /proc serves them.
    const bool linked =
        ::linkat(file, "", descriptor, staging.constData(), AT_EMPTY_PATH) == 0 ||
        ((errno == ENOENT || errno == EPERM) &&
         ::linkat(AT_FDCWD, QByteArray("/proc/self/fd/" + QByteArray::number(file)).constData(), descriptor,
                  staging.constData(), AT_SYMLINK_FOLLOW) == 0);
    return linked && NameStaged(staging, name);
}

// The last step of PlaceLink and PlaceNameless: either the entry gets its final name or the
// staging name is removed, with errno telling why the rename failed.
bool FolderHandle::NameStaged(const QByteArray& staging, const QByteArray& name) const
{
    if (Rename(staging, *this, name)) {
        return true;
    }
    ErrnoKeeper keep;
    ::unlinkat(descriptor, staging.constData(), 0);
    return false;
}

// An empty function switches the hook off.
void FolderHandle::SetListedHook(std::function<void(const QString&)> hook)
{
    ListedHook() = std::move(hook);
}

void FolderHandle::SetMadeHook(std::function<void(const QString&)> hook)
{
    MadeHook() = std::move(hook);
}

// List does not call this itself; the code that lists a folder has to report it.
void FolderHandle::NotifyListed(const QString& folderPath)
{
    if (ListedHook()) {
        ListedHook()(folderPath);
    }
}

} // namespace ZolvaInstaller::Core::IO
