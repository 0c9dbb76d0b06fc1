#include "core/io/atomic_file.h"

#include "core/platform/file_writeback.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::Core::IO {

namespace {

// Written data is handed to the disk in pieces of this size while writing
// goes on, so that the final sync finds little left to do.
constexpr std::int64_t writebackPiece = 8 << 20;

} // namespace

AtomicFile::AtomicFile(const QString& path) : path(path) {}

AtomicFile::~AtomicFile()
{
    if (descriptor >= 0) {
        ::close(descriptor);
    }
    if (!committed && !temporaryPath.isEmpty()) {
        ::unlink(QFile::encodeName(temporaryPath).constData());
    }
}

bool AtomicFile::Fail(const char* step)
{
    errorText =
        QString("%1 '%2' failed: %3").arg(QLatin1String(step), path, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

bool AtomicFile::Open()
{
    for (int attempt = 0; descriptor < 0 && attempt < 100; ++attempt) {
        temporaryPath = QString("%1.%2.tmp").arg(path).arg(QRandomGenerator::global()->generate(), 8, 16, QChar('0'));
        // The mode of a new file, before the process's umask.
        descriptor =
            ::open(QFile::encodeName(temporaryPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST) {
            break;
        }
    }
    if (descriptor < 0) {
        temporaryPath.clear();
        return Fail("Creating a temporary file for");
    }
    struct stat existing;
    if (::stat(QFile::encodeName(path).constData(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        ::fchmod(descriptor, existing.st_mode & 07777);
        if (::geteuid() == 0) {
            // Best effort: keep the file its owner's, as rewriting it in place would.
            [[maybe_unused]] const int ignored = ::fchown(descriptor, existing.st_uid, existing.st_gid);
        }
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
    const int closing = descriptor;
    descriptor = -1;
    if (::close(closing) != 0) {
        return Fail("Closing");
    }
    if (::rename(QFile::encodeName(temporaryPath).constData(), QFile::encodeName(path).constData()) != 0) {
        return Fail("Replacing");
    }
    committed = true;
    return true;
}

} // namespace ZolvaInstaller::Core::IO
