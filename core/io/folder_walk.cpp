/*
 * Looks up and removes entries below a base folder by their absolute paths. KindOf and Remove both
 * go through OpenParentOf, which moves one kept descriptor to the folder holding the entry, and
 * then act on the last segment relative to it. While the descriptor is open, identities holds one
 * element more than openSegments, the base's own. A failed step closes everything, so the next
 * call starts again from the base.
 */
#include "core/io/folder_walk_p.h"

#include "core/platform/same_mount_folder.h"

#include <QFile>
#include <QStringView>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::Core::IO {

namespace {

QByteArray NameOf(const QString& path)
{
    return QFile::encodeName(path.mid(path.lastIndexOf('/') + 1));
}

} // namespace

EntryKind FolderWalk::KindOf(const QString& path)
{
    const int folder = OpenParentOf(path);
    if (folder < 0) {
        // A missing folder on the way, the base included, makes the entry Missing too; a link or
        // file in a folder's place makes it Unreachable.
        return errno == ENOENT ? EntryKind::Missing : EntryKind::Unreachable;
    }
    struct stat status;
    if (::fstatat(folder, NameOf(path).constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? EntryKind::Missing : EntryKind::Unreachable;
    }
    return S_ISDIR(status.st_mode) ? EntryKind::Directory : EntryKind::Other;
}

bool FolderWalk::Remove(const QString& path, bool directory)
{
    const int folder = OpenParentOf(path);
    return folder >= 0 && ::unlinkat(folder, NameOf(path).constData(), directory ? AT_REMOVEDIR : 0) == 0;
}

QStringList FolderWalk::SegmentsOfParent(const QString& path) const
{
    const QString parent = path.left(path.lastIndexOf('/'));
    // With base "/opt/app", the path "/opt/app/a/b/f" gives "a", "b"; an entry directly in the
    // base gives an empty list.
    return parent.mid(base == "/" ? 0 : base.size()).split('/', Qt::SkipEmptyParts);
}

int FolderWalk::OpenParentOf(const QString& path)
{
    const QStringView parent = QStringView(path).left(path.lastIndexOf('/'));
    if (descriptor >= 0 && parent == openParent) {
        return descriptor; // the folder of the entry before: no step to take
    }
    // Cleared before moving, so that a walk that fails halfway can't match the shortcut above next
    // time.
    openParent.clear();
    const QStringList target = SegmentsOfParent(path);
    if (descriptor < 0 && !OpenBase()) {
        return -1;
    }
    qsizetype common = 0;
    while (common < openSegments.size() && common < target.size() && openSegments[common] == target[common]) {
        ++common;
    }
    while (openSegments.size() > common) {
        openSegments.removeLast();
        identities.removeLast();
        // From a/b to a/c one segment is shared: b is dropped, and ".." must lead to the folder
        // recorded for a.
        if (!Step(QStringLiteral("..")) || Identity() != identities.last()) {
            // Moved since we came down: start again from the base.
            if (!OpenBase()) {
                return -1;
            }
            // OpenBase emptied openSegments, which ends this loop and makes the next one walk the
            // whole target.
            common = 0;
        }
    }
    while (openSegments.size() < target.size()) {
        const QString& segment = target[openSegments.size()];
        if (!Step(segment)) {
            return -1;
        }
        openSegments.append(segment);
        identities.append(Identity());
    }
    openParent = parent.toString();
    return descriptor;
}

bool FolderWalk::OpenBase()
{
    Close();
    descriptor = ::open(QFile::encodeName(base).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    identities.append(Identity());
    return true;
}

bool FolderWalk::Step(const QString& segment)
{
    // What is mounted inside the tree (a bind mount of a user's folder, say)
    // is not what was made there.
    const QByteArray name = QFile::encodeName(segment);
    const int next = mounts == Mounts::Crossed || segment == QStringLiteral("..")
                         ? ::openat(descriptor, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                         : Platform::OpenSubFolderOnSameMount(descriptor, name.constData());
    if (next < 0) {
        // Closing may change errno, which KindOf needs to tell Missing from Unreachable.
        const int error = errno;
        Close();
        errno = error;
        return false;
    }
    ::close(descriptor);
    descriptor = next;
    return true;
}

std::pair<dev_t, ino_t> FolderWalk::Identity() const
{
    struct stat status;
    if (::fstat(descriptor, &status) != 0) {
        return {};
    }
    return {status.st_dev, status.st_ino};
}

void FolderWalk::Close()
{
    if (descriptor >= 0) {
        ::close(descriptor);
    }
    descriptor = -1;
    openSegments.clear();
    identities.clear();
    openParent.clear();
}

} // namespace ZolvaInstaller::Core::IO
