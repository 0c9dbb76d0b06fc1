/*
 * Holds a flock on an open descriptor of the folder, so closing the descriptor gives up the lock.
 * Share and ForRemoval differ in the operation they pass to Take, which hands the descriptor to
 * the returned object or keeps the errno. A move empties its source, so one object at a time
 * closes the descriptor.
 */
#include "core/io/cache_folder_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace ZolvaInstaller::Core::IO {

CacheFolderLock::~CacheFolderLock()
{
    if (descriptor >= 0) {
        ::close(descriptor);
    }
}

CacheFolderLock::CacheFolderLock(CacheFolderLock&& other) noexcept
    : descriptor(std::exchange(other.descriptor, -1)), error(other.error)
{
}

CacheFolderLock& CacheFolderLock::operator=(CacheFolderLock&& other) noexcept
{
    if (this != &other) {
        // The lock held so far is given up first; overwriting its descriptor would keep that
        // folder locked until the process ends.
        if (descriptor >= 0) {
            ::close(descriptor);
        }
        descriptor = std::exchange(other.descriptor, -1);
        error = other.error;
    }
    return *this;
}

CacheFolderLock CacheFolderLock::Share(const QString& folder)
{
    return Take(folder, LOCK_SH);
}

CacheFolderLock CacheFolderLock::ForRemoval(const QString& folder)
{
    return Take(folder, LOCK_EX | LOCK_NB);
}

CacheFolderLock CacheFolderLock::Take(const QString& folder, int operation)
{
    CacheFolderLock lock;
    const QByteArray path = QFile::encodeName(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    const int opened = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0) {
        lock.error = errno;
        return lock;
    }
    int locked = 0;
    // A signal can interrupt the wait for a shared lock, so EINTR tries again; other errors end
    // the loop.
    do {
        locked = ::flock(opened, operation);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        // Saved before the close, which may change errno.
        lock.error = errno;
        ::close(opened);
        return lock;
    }
    lock.descriptor = opened;
    return lock;
}

} // namespace ZolvaInstaller::Core::IO
