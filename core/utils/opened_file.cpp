#include "core/utils/opened_file.h"

#include "core/utils/checked_payload.h"

#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace ZolvaInstaller::Core::Utils {

OpenedFile::OpenedFile(const QString& path) : path(path)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        return;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return;
    }
    int used = descriptor;
    struct statvfs volume {};
    const bool runsNoPrograms = ::fstatvfs(descriptor, &volume) == 0 && (volume.f_flag & ST_NOEXEC) != 0;
    if (!CheckedPayload::IsOwnedAlone(status) || runsNoPrograms) {
        // Someone else could change the file after its check, or while it
        // runs (a script is read by its interpreter as it goes): a private
        // copy is what is checked and used. So it is for a file where its
        // file system runs no programs (mounted "noexec"): the copy goes
        // where one may run.
        used = CheckedPayload::CopyPrivately(descriptor, nullptr, (status.st_mode & 0755) | S_IXUSR,
                                             QFileInfo(path).absolutePath());
        ::close(descriptor);
        if (used < 0) {
            return;
        }
        copied = true;
    }
    if (!file.open(used, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(used);
    }
}

QString OpenedFile::ProcessPath() const
{
    if (!IsOpen()) {
        return QString();
    }
    return QString("/proc/%1/fd/%2").arg(::getpid()).arg(file.handle());
}

bool OpenedFile::CopyTo(const QString& target, QFileDevice::Permissions mode)
{
    QFile copy(target);
    if (!IsOpen() || QFileInfo(target).exists() || QFileInfo(target).isSymLink() || !file.seek(0) ||
        !copy.open(QIODevice::WriteOnly | QIODevice::NewOnly) || !copy.setPermissions(mode)) {
        return false;
    }
    QByteArray block(1 << 16, Qt::Uninitialized);
    bool written = true;
    for (qint64 read = 0; written && (read = file.read(block.data(), block.size())) != 0;) {
        written = read > 0 && copy.write(block.constData(), read) == read;
    }
    written = written && copy.flush();
    copy.close();
    if (!written) {
        copy.remove();
    }
    return written;
}

}  // namespace ZolvaInstaller::Core::Utils
