#include "core/utils/console_stream.h"

#include "core/log/log.h"

#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace ZolvaInstaller::Core::Utils {

bool ConsoleStream::Write(const QByteArray& bytes)
{
    if (closed.load()) {
        return false;
    }
    // What the C library still buffers for the stream goes first, so the
    // lines keep their order.
    std::fflush(descriptor == Output ? stdout : stderr);
    const char* next = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(descriptor, next, size_t(left));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            Close(written < 0 ? errno : EIO);
            return false;
        }
        next += written;
        left -= written;
    }
    return true;
}

void ConsoleStream::Close(int error)
{
    if (closed.exchange(true)) {
        return;
    }
    const QString stream = descriptor == Output ? QStringLiteral("standard output") : QStringLiteral("standard error");
    Log::LogWarning(QString("<Console> The console's %1 was closed (%2): the run goes on; from here on its lines "
                            "meant for the log are only in the log.")
                        .arg(stream, QString::fromLocal8Bit(std::strerror(error))));
}

} // namespace ZolvaInstaller::Core::Utils
