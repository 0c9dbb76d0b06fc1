/*
 * Keeps runs that write to one cache database apart with a non-blocking exclusive flock on a file
 * in the database's folder. Take records the descriptor and path only after both the open and the
 * lock succeeded, so a Take that throws leaves the object holding nothing. Release undoes it and
 * also runs from the destructor.
 */
#include "stowkeeper/database_lock.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/io/file_queries.h"
#include "core/log/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace ZolvaInstaller::Stowkeeper {

namespace {

[[noreturn]] void Refuse(const QString& lockFile, const QString& reason)
{
    const QString text = QString("Cannot take the database lock '%1': %2").arg(lockFile, reason);
    Core::Log::LogError(text);
    throw Core::InvalidOperationException(text);
}

} // namespace

DatabaseLock::~DatabaseLock()
{
    Release();
}

void DatabaseLock::Take(const QString& databaseFile)
{
    const QString folder = QFileInfo(databaseFile).absolutePath();
    const QString lockFile = QDir(folder).filePath(Core::stowkeeperLockFileName);
    if (descriptor >= 0 && path == lockFile) {
        return;
    }
    Release();
    if (Core::IO::IsPathMaliciousRecursive(folder) || !QDir().mkpath(folder)) {
        Refuse(lockFile, QStringLiteral("its folder cannot be made"));
    }
    // O_NOFOLLOW makes the open fail when the lock file is a symbolic link. O_CLOEXEC matters
    // because a flock belongs to the open file: a started program that inherited the descriptor
    // would keep the lock after this run had ended.
    const int opened = open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (opened < 0) {
        Refuse(lockFile, QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (flock(opened, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        close(opened);
        if (error == EWOULDBLOCK) {
            Core::Log::LogError(QString("<DatabaseLock> The lock '%1' is held by another run.").arg(lockFile));
            throw Core::InvalidOperationException(QString::fromLatin1(heldText));
        }
        Refuse(lockFile, QString::fromLocal8Bit(std::strerror(error)));
    }
    descriptor = opened;
    path = lockFile;
    Core::Log::LogInfo(QString("<DatabaseLock> Holding the lock '%1'.").arg(lockFile));
}

void DatabaseLock::Release()
{
    // The file stays: removing it would let a run that opened it before lock
    // a file nobody else can find any more.
    if (descriptor >= 0) {
        flock(descriptor, LOCK_UN);
        close(descriptor);
        descriptor = -1;
        path.clear();
    }
}

} // namespace ZolvaInstaller::Stowkeeper
