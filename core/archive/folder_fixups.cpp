/*
 * Makes the folders of an extraction and puts off their modes and times to the end. Make opens the
 * parent of a path one segment at a time and passes it to MakeIn, which creates or finds the
 * folder, sets its attributes and appends a record with its device and inode. Apply goes through
 * those records once the entries below are written, reopens each folder and gives mode and times
 * only where device and inode still match. Entries written after Apply would change the times of
 * their folders again.
 */
#include "core/archive/folder_fixups_p.h"

#include "core/log/log.h"

#include <QString>

#include <archive.h>
#include <archive_entry.h>
#include <sys/xattr.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ZolvaInstaller::Core::Archive {

namespace {

// The folder at `path` (absolute, or relative to the working folder) opened
// one folder at a time, never through a link; -1 when that fails. With
// `create`, missing folders are made (0777 less the mask).
int OpenWithoutLinks(const QByteArray& path, bool create = false)
{
    int folder = ::open(path.startsWith('/') ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const QByteArray& segment : path.split('/')) {
        if (folder < 0) {
            return -1;
        }
        if (segment.isEmpty() || segment == ".") {
            continue;
        }
        // O_NOFOLLOW does not hold back "..", which would climb above the starting folder, so it
        // is refused here.
        if (segment == "..") {
            ::close(folder);
            errno = EINVAL;
            return -1;
        }
        int next = ::openat(folder, segment.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // EEXIST means that someone else made the name between the two calls; the second openat
        // then decides, and O_NOFOLLOW still rejects a link there.
        if (next < 0 && errno == ENOENT && create &&
            (::mkdirat(folder, segment.constData(), 0777) == 0 || errno == EEXIST)) {
            next = ::openat(folder, segment.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        // close may overwrite errno, and Make picks its message by the errno of the failed openat.
        const int error = errno;
        ::close(folder);
        errno = error;
        folder = next;
    }
    return folder;
}

QString SystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace

std::optional<QString> FolderFixups::Make(const QByteArray& path, archive_entry* entry)
{
    const qsizetype slash = path.lastIndexOf('/');
    // The parent of "a" is ".", of "/a" it is "/", and of "a/b" it is "a".
    const QByteArray parentPath = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
    const QString shown = QString::fromUtf8(path);
    const int parent = OpenWithoutLinks(parentPath, true);
    if (parent < 0) {
        return errno == ELOOP || errno == ENOTDIR ? QString("Cannot extract through symlink %1").arg(shown)
                                                  : QString("Cannot create the folder of %1: %2").arg(shown, SystemError());
    }
    std::optional<QString> failure = MakeIn(parent, path.mid(slash + 1), shown, entry);
    ::close(parent);
    if (!failure) {
        // MakeIn noted the descriptor of the parent, which is closed by now and whose number may
        // be reused, so the record falls back to the path and Apply walks it again.
        fixups.last().parent = -1;
        fixups.last().path = path;
    }
    return failure;
}

std::optional<QString> FolderFixups::MakeIn(int parent, const QByteArray& name, const QString& shown,
                                            archive_entry* entry)
{
    std::optional<QString> failure;
    struct stat status;
    // For a mode of 0555 mkdirat is given 0755, so that the owner can still write files inside;
    // the unchanged 0555 goes into the record for Apply.
    const mode_t mode = archive_entry_perm(entry);
    // A file or link in the way is unlinked first; when the name is free or already a folder,
    // control goes straight on to mkdirat.
    if (::fstatat(parent, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(status.st_mode) &&
        ::unlinkat(parent, name.constData(), 0) != 0) {
        failure = QString("Cannot replace %1 by a folder: %2").arg(shown, SystemError());
    } else if (::mkdirat(parent, name.constData(), (mode | S_IRWXU) & 0777) != 0 && errno != EEXIST) {
        failure = QString("Cannot create the folder %1: %2").arg(shown, SystemError());
    }
    const int folder =
        failure ? -1 : ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (failure) {
        return failure;
    }
    // fstat overwrites what fstatat read, so the device and inode noted below belong to the very
    // folder that was opened.
    if (folder < 0 || ::fstat(folder, &status) != 0) {
        failure = QString("Cannot open the folder %1: %2").arg(shown, SystemError());
    } else {
        archive_entry_xattr_reset(entry);
        const char* attribute = nullptr;
        const void* value = nullptr;
        size_t size = 0;
        while (!failure && archive_entry_xattr_next(entry, &attribute, &value, &size) == ARCHIVE_OK) {
            if (attribute != nullptr && ::fsetxattr(folder, attribute, value, size, 0) != 0) {
                failure = QString("Cannot set the attribute %1 of %2: %3").arg(attribute, shown, SystemError());
            }
        }
    }
    if (folder >= 0) {
        ::close(folder);
    }
    if (failure) {
        return failure;
    }
    Fixup fixup;
    fixup.path = shown.toUtf8();
    fixup.parent = parent;
    fixup.name = name;
    fixup.mode = mode;
    if (archive_entry_mtime_is_set(entry)) {
        fixup.withTimes = true;
        fixup.times[1] = {archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)};
        // futimens takes the access time at index 0 and the modification time at index 1; an entry
        // without an access time gets its modification time for both.
        fixup.times[0] = archive_entry_atime_is_set(entry)
                             ? timespec{archive_entry_atime(entry), archive_entry_atime_nsec(entry)}
                             : fixup.times[1];
    }
    fixup.device = status.st_dev;
    fixup.inode = status.st_ino;
    fixups.append(fixup);
    return std::nullopt;
}

void FolderFixups::Apply()
{
    // Deepest first: a folder's own times change as its sub-folders' do.
    std::sort(fixups.begin(), fixups.end(), [](const Fixup& a, const Fixup& b) { return a.path > b.path; });
    // Descending order puts "a/b" before "a", since a path sorts after its own prefix.
    for (const Fixup& fixup : std::as_const(fixups)) {
        const int folder =
            fixup.parent >= 0
                ? ::openat(fixup.parent, fixup.name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                : OpenWithoutLinks(fixup.path);
        struct stat status;
        if (folder < 0 || ::fstat(folder, &status) != 0 || status.st_dev != fixup.device ||
            status.st_ino != fixup.inode) {
            Log::LogWarning("The folder '{}' was changed during the extraction; it keeps its mode and times.",
                            QString::fromUtf8(fixup.path));
        } else if (((status.st_mode & 07777) != fixup.mode && ::fchmod(folder, fixup.mode) != 0) ||
                   (fixup.withTimes && ::futimens(folder, fixup.times) != 0)) {
            Log::LogWarning("Cannot give the folder '{}' its mode and times: {}", QString::fromUtf8(fixup.path),
                            QString::fromLocal8Bit(std::strerror(errno)));
        }
        if (folder >= 0) {
            ::close(folder);
        }
    }
    fixups.clear();
}

}  // namespace ZolvaInstaller::Core::Archive
