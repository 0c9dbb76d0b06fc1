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
    return destination + '.' + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".part";
}

bool Clone(const QString& source, const QString& fresh)
{
    const int from = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (from < 0) {
        return false;
    }
    struct stat status;
    bool cloned = false;
    if (::fstat(from, &status) == 0) {
        const int to =
            ::open(QFile::encodeName(fresh).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, status.st_mode & 0777);
        if (to >= 0) {
            cloned = ::ioctl(to, FICLONE, from) == 0 && ::fsync(to) == 0;
            ::close(to);
            if (!cloned) {
                ::unlink(QFile::encodeName(fresh).constData());
            }
        }
    }
    ::close(from);
    return cloned;
}

} // namespace

SharedCopyKind PlaceSharedCopy(const QString& source, const QString& destination)
{
    const QString target = QFileInfo(destination).absoluteFilePath();
    const QString folder = QFileInfo(target).absolutePath();
    DurableWrites durable;
    durable.NoteFoldersMadeFor(folder);
    if (QDir(folder).mkpath(".")) {
        const QString fresh = FreshNameBeside(target);
        if (Clone(source, fresh)) {
            if (std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(target).constData()) == 0) {
                durable.NoteFolder(folder);
                durable.Commit();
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
    if (::stat(QFile::encodeName(source).constData(), &from) == 0 &&
        ::lstat(QFile::encodeName(target).constData(), &to) == 0 && S_ISREG(to.st_mode) && from.st_dev == to.st_dev &&
        from.st_ino == to.st_ino && QFileInfo(source).absoluteFilePath() != target) {
        Log::LogInfo(QString("'%1' is a second name of '%2'; it is replaced by a copy.").arg(target, source));
        ::unlink(QFile::encodeName(target).constData());
    }
    CopyFileQ(source, destination, true);
    return SharedCopyKind::Copy;
}

} // namespace ZolvaInstaller::Core::IO
