/*
 * Empties a regular file only while holding an exclusive flock on it, so content that another lock
 * holder is still using survives until the lock passes on.
 */
#include "signature/platform/exclusive_open.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace signature_platform {

int OpenExclusiveForWriting(const std::string& path, mode_t mode)
{
    // O_NONBLOCK keeps a FIFO from stalling the open; it is cleared again below.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
    if (fd < 0) {
        return -1;
    }
    // The error comes in as an argument because close may change errno before the caller reads it.
    auto fail = [fd](int error) {
        close(fd);
        errno = error;
        return -1;
    };
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        return fail(errno);
    }
    if (!S_ISREG(status.st_mode)) {
        return fail(EINVAL);
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return fail(errno);
    }
    int locked;
    // A signal can interrupt the wait for the lock, so EINTR just tries again.
    do {
        locked = flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0 || ftruncate(fd, 0) != 0) {
        return fail(errno);
    }
    return fd;
}

}  // namespace signature_platform
