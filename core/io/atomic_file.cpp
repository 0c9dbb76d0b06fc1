#include "core/io/atomic_file.h"

#include "core/io/folder_handle.h"
#include "core/platform/file_writeback.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::Core::IO {

namespace {

// Written data is handed to the disk in pieces of this size while writing
// goes on, so that the final sync finds little left to do.
constexpr std::int64_t writebackPiece = 8 << 20;

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

QString ErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool SameFile(int descriptor, const QString& path)
{
    struct stat opened;
    struct stat named;
    return ::fstat(descriptor, &opened) == 0 && ::lstat(Native(path).constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

} // namespace

AtomicFile::AtomicFile(const QString& path) : path(path) {}

// A writer keeps its temporary file locked until the file's name is gone,
// so one that is not locked was left by a writer that was killed. Only
// regular files are opened, without waiting (a pipe or a device of that name
// is never opened, so it cannot stop the write), and only the file that was
// opened and locked loses its name.
void AtomicFile::RemoveAbandonedTemporaries(const QString& target)
{
    const QFileInfo info(target);
    const QRegularExpression own(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(info.fileName()) + "\\.[0-9a-f]{8}\\.tmp"));
    const FolderHandle folder = FolderHandle::Open(info.path());
    const std::optional<QList<FolderEntry>> entries = folder.List();
    if (!entries) {
        return;
    }
    for (const FolderEntry& entry : *entries) {
        const QString name = QFile::decodeName(entry.name);
        if (!entry.IsRegular() || !name.startsWith(info.fileName()) || !own.match(name).hasMatch()) {
            continue;
        }
        const int descriptor = folder.OpenFile(entry.name, O_RDONLY | O_NONBLOCK);
        if (descriptor < 0) {
            continue;
        }
        struct stat opened;
        if (::fstat(descriptor, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
            const std::optional<FolderEntry> named = folder.Entry(entry.name);
            if (named && named->device == opened.st_dev && named->inode == opened.st_ino) {
                folder.Remove(entry.name);
            }
        }
        ::close(descriptor);
    }
}

AtomicFile::~AtomicFile()
{
    // Removed while it is still locked, so nobody takes it for abandoned.
    if (!committed && !temporaryPath.isEmpty()) {
        ::unlink(Native(temporaryPath).constData());
    }
    if (descriptor >= 0) {
        ::close(descriptor);
    }
}

bool AtomicFile::Fail(const char* step)
{
    errorText = QString("%1 '%2' failed: %3").arg(QLatin1String(step), path, ErrorText(errno));
    return false;
}

bool AtomicFile::Open()
{
    // The name itself is replaced: a link there is replaced by the new file,
    // never followed to whatever it leads to.
    target = path;
    struct stat existing;
    const bool exists = ::lstat(Native(target).constData(), &existing) == 0 && S_ISREG(existing.st_mode);
    if (exists && existing.st_nlink > 1) {
        // A rename would leave the other names with the old content, and a
        // write in place destroys the old content when it fails half-way.
        errorText = QString("'%1' has %2 hard links; it is not rewritten, neither in place nor by a new file")
                        .arg(path)
                        .arg(existing.st_nlink);
        return false;
    }
    if (!CreateTemporary()) {
        return Fail("Creating a temporary file for");
    }
    if (exists) {
        ::fchmod(descriptor, existing.st_mode & 07777);
        if (::geteuid() == 0) {
            // Best effort: keep the file its owner's.
            [[maybe_unused]] const int ignored = ::fchown(descriptor, existing.st_uid, existing.st_gid);
        }
    }
    return true;
}

bool AtomicFile::CreateTemporary()
{
    RemoveAbandonedTemporaries(target);
    for (int attempt = 0; descriptor < 0 && attempt < 100; ++attempt) {
        temporaryPath =
            QString("%1.%2.tmp")
                .arg(target,
                     QString::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, QLatin1Char('0')));
        // The mode of a new file, before the process's umask.
        descriptor = ::open(Native(temporaryPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST) {
            break;
        }
        // Locked for as long as it is written. Another writer that found it
        // before the lock took it for abandoned and removed it: try another.
        if (descriptor >= 0 && (::flock(descriptor, LOCK_EX | LOCK_NB) != 0 || !SameFile(descriptor, temporaryPath))) {
            ::close(descriptor);
            descriptor = -1;
        }
    }
    if (descriptor < 0) {
        temporaryPath.clear();
        return false;
    }
    return true;
}

bool AtomicFile::Write(const char* data, std::size_t size)
{
    if (descriptor < 0) {
        errno = EBADF;
        return Fail("Writing");
    }
    while (size > 0) {
        const ssize_t done = ::write(descriptor, data, size);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Fail("Writing");
        }
        data += done;
        size -= std::size_t(done);
        written += done;
    }
    if (written - writebackStart >= writebackPiece) {
        Platform::StartWriteback(descriptor, writebackStart, written - writebackStart);
        writebackStart = written;
    }
    return true;
}

bool AtomicFile::Commit()
{
    if (descriptor < 0) {
        errno = EBADF;
        return Fail("Writing");
    }
    if (::fsync(descriptor) != 0) {
        return Fail("Syncing");
    }
    // Renamed while still open and locked (see RemoveAbandonedTemporaries).
    if (::rename(Native(temporaryPath).constData(), Native(target).constData()) != 0) {
        return Fail("Replacing");
    }
    committed = true;
    // The new name reaches the disk with the folder's entries. The content
    // is in place by now whatever this says, so a failure here is no
    // failure of the write.
    const int folder =
        ::open(Native(QFileInfo(target).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    const int closing = descriptor;
    descriptor = -1;
    if (::close(closing) != 0) {
        return Fail("Closing");
    }
    return true;
}

} // namespace ZolvaInstaller::Core::IO
