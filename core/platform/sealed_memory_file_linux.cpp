/*
 * Copies the bytes into an anonymous memory file, seals it, and keeps the descriptor that Path
 * turns into a /proc path.
 */
#include "core/platform/sealed_memory_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace ZolvaInstaller::Core::Platform {

namespace {

// Reads errno, so it has to run before the close on a failure path, which may overwrite it.
QString SystemError(const char* step)
{
    return QString("%1: %2").arg(QLatin1String(step), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

SealedMemoryFile::SealedMemoryFile(const QByteArray& content)
{
    const int file = ::memfd_create("zolva-sealed-copy", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (file < 0) {
        errorText = SystemError("cannot create a memory file");
        return;
    }
    const char* data = content.constData();
    size_t left = size_t(content.size());
    // A write may take only part: if 4 of 10 bytes go in, the next starts at byte 4 with 6 left.
    // Empty content skips the loop and still gives a valid file.
    while (left > 0) {
        const ssize_t written = ::write(file, data, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            errorText = SystemError("cannot fill the memory file");
            ::close(file);
            return;
        }
        data += written;
        left -= size_t(written);
    }
    if (::fcntl(file, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        errorText = SystemError("cannot seal the memory file");
        ::close(file);
        return;
    }
    // Set only once sealing has succeeded, so IsValid never reports a partly filled or writable
    // copy.
    descriptor = file;
}

SealedMemoryFile::~SealedMemoryFile()
{
    if (descriptor >= 0) {
        ::close(descriptor);
    }
}

QString SealedMemoryFile::Path() const
{
    return IsValid() ? QString("/proc/self/fd/%1").arg(descriptor) : QString();
}

} // namespace ZolvaInstaller::Core::Platform
