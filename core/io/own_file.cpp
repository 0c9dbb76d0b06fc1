/*
 * Opens or creates files by descriptor and reports failure as -1 with errno; the checks on an
 * existing file are made on the open descriptor, so they hold for the very file that is returned.
 */
#include "core/io/own_file.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::Core::IO {

int OpenOwnFile(const QString& path, int flags)
{
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), (flags & ~(O_CREAT | O_EXCL)) | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        return -1;
    }
    struct stat status;
    int refusal = 0;
    if (::fstat(descriptor, &status) != 0) {
        refusal = errno;
    } else if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid() || status.st_nlink != 1) {
        refusal = EPERM;
    } else if ((flags & O_NONBLOCK) == 0 && ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
        refusal = errno;
    }
    if (refusal != 0) {
        ::close(descriptor);
        // close may change errno, so the reason is put back after it.
        errno = refusal;
        return -1;
    }
    return descriptor;
}

int CreateNewFile(const QString& path, int flags, unsigned mode, bool replace)
{
    const QByteArray name = QFile::encodeName(path);
    // Nothing at the path (ENOENT) is fine; another unlink failure, such as a folder there, ends
    // the call with its errno.
    if (replace && ::unlink(name.constData()) != 0 && errno != ENOENT) {
        return -1;
    }
    return ::open(name.constData(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(mode));
}

} // namespace ZolvaInstaller::Core::IO
