/*
 * Puts a file's content at a destination by cloning its blocks where the file system can (the
 * FICLONE ioctl), and by CopyFileQ otherwise. Both overloads of PlaceSharedCopy run PlaceCopy;
 * they differ in whether the data is synced on the spot or noted in the caller's batch. A clone is
 * made under a fresh name and renamed into place, and a failure on that way falls through to the
 * copy.
 */
#include "core/io/shared_file_copy.h"

#include "core/io/durable_writes.h"
#include "core/io/file_operations.h"
#include "core/log/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cstdio>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::Core::IO {

namespace {

// A new name beside the destination, renamed over it once complete.
QString FreshNameBeside(const QString& destination)
{
    // Staying in the destination's folder matters because rename cannot cross file systems; the
    // UUID keeps parallel runs apart.
    return destination + '.' + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".part";
}

// The clone's data reaches the disk before it returns when `sync`.
bool Clone(const QString& source, const QString& fresh, bool sync)
{
    const int from = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (from < 0) {
        return false;
    }
    struct stat status;
    bool cloned = false;
    if (::fstat(from, &status) == 0) {
        // O_EXCL ensures that the unlink below removes only a file made here. The clone takes the
        // source's permission bits, less the umask.
        const int to =
            ::open(QFile::encodeName(fresh).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, status.st_mode & 0777);
        if (to >= 0) {
            // The sync comes before the caller's rename, so that the final name does not point to
            // data still missing after a crash. A failed sync counts as a failed clone.
            cloned = ::ioctl(to, FICLONE, from) == 0 && (!sync || ::fsync(to) == 0);
            ::close(to);
            if (!cloned) {
                ::unlink(QFile::encodeName(fresh).constData());
            }
        }
    }
    ::close(from);
    return cloned;
}

SharedCopyKind PlaceCopy(const QString& source, const QString& destination, DurableWrites& durable, bool syncNow);

} // namespace

SharedCopyKind PlaceSharedCopy(const QString& source, const QString& destination)
{
    // For a clone this batch holds only folders: with syncNow, Clone has already synced the file
    // itself.
    DurableWrites durable;
    const SharedCopyKind kind = PlaceCopy(source, destination, durable, true);
    if (kind == SharedCopyKind::Clone) {
        durable.Commit();  // a copy synced itself
    }
    return kind;
}

SharedCopyKind PlaceSharedCopy(const QString& source, const QString& destination, DurableWrites& batch)
{
    return PlaceCopy(source, destination, batch, false);
}

namespace {

SharedCopyKind PlaceCopy(const QString& source, const QString& destination, DurableWrites& durable, bool syncNow)
{
    const QString target = QFileInfo(destination).absoluteFilePath();
    const QString folder = QFileInfo(target).absolutePath();
    durable.NoteFoldersMadeFor(folder);
    if (QDir(folder).mkpath(".")) {
        const QString fresh = FreshNameBeside(target);
        if (Clone(source, fresh, syncNow)) {
            if (std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(target).constData()) == 0) {
                if (!syncNow) {
                    durable.NoteFile(target);
                }
                durable.NoteFolder(folder);
                Log::LogInfo(QString("'%1' takes the content of '%2' by a clone of its blocks.").arg(target, source));
                return SharedCopyKind::Clone;
            }
            ::unlink(QFile::encodeName(fresh).constData());
        }
    }
    // A second name of the source that an earlier run left there is only a
    // name: it goes, and a copy of its own takes its place.
    struct stat from;
    struct stat to;
    // Equal device and inode numbers mean one file under two names. lstat keeps a symbolic link at
    // the target from matching, and the path comparison keeps the source from being unlinked when
    // it is given as its own destination.
    if (::stat(QFile::encodeName(source).constData(), &from) == 0 &&
        ::lstat(QFile::encodeName(target).constData(), &to) == 0 && S_ISREG(to.st_mode) && from.st_dev == to.st_dev &&
        from.st_ino == to.st_ino && QFileInfo(source).absoluteFilePath() != target) {
        Log::LogInfo(QString("'%1' is a second name of '%2'; it is replaced by a copy.").arg(target, source));
        ::unlink(QFile::encodeName(target).constData());
    }
    if (syncNow) {
        CopyFileQ(source, destination, true);
    } else {
        CopyFileQ(source, destination, true, durable);
    }
    return SharedCopyKind::Copy;
}

} // namespace

} // namespace ZolvaInstaller::Core::IO
