#include "core/utils/console_stream.h"

#include "core/log/log.h"

#include <QString>

#include <cerrno>
#include <cstring>

namespace ZolvaInstaller::Core::Utils {

bool ConsoleStream::Write(const QByteArray& bytes)
{
    if (closed.load()) {
        return false;
    }
    errno = 0;
    stream.write(bytes.constData(), bytes.size());
    stream.flush();
    if (stream) {
        return true;
    }
    const int error = errno;
    // Nothing more is written to it; a good state keeps what else uses the
    // stream from failing on the same error again.
    stream.clear();
    Close(error);
    return false;
}

void ConsoleStream::Close(int error)
{
    if (closed.exchange(true)) {
        return;
    }
    const QString reason = error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : QStringLiteral("write failed");
    Log::LogWarning(QString("<Console> The console's %1 was closed (%2): the run goes on; from here on its lines "
                            "meant for the log are only in the log.")
                        .arg(QString::fromLatin1(name), reason));
}

} // namespace ZolvaInstaller::Core::Utils
