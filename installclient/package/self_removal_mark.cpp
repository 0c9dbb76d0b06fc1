#include "installclient/package/self_removal_mark.h"

#include "core/io/durable_writes.h"
#include "database/session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace ZolvaInstaller::InstallClient {

namespace {

QString SystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

QString SelfRemovalMarkOf(const QString& installerId)
{
    return StowkeeperCommon::Session::StableFolder() + "/" + installerId + QStringLiteral(".self-removal");
}

bool IsSelfRemovalMarked(const QString& installerId)
{
    if (installerId.isEmpty()) {
        return false;
    }
    const QFileInfo mark(SelfRemovalMarkOf(installerId));
    return mark.isFile() && !mark.isSymLink();
}

bool WriteSelfRemovalMark(const QString& installerId, QString& error)
{
    const QString path = SelfRemovalMarkOf(installerId);
    Core::IO::DurableWrites durable;
    const QString folder = QFileInfo(path).absolutePath();
    durable.NoteFoldersMadeFor(folder);
    if (!QDir().mkpath(folder)) {
        error = QString("the folder '%1' cannot be made").arg(folder);
        return false;
    }
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        error = QString("'%1' cannot be written: %2").arg(path, SystemError());
        return false;
    }
    ::close(descriptor);
    // A crash right after this is what the mark is for: it must be on disk.
    durable.NoteFile(path);
    if (!durable.Commit()) {
        error = QString("'%1' cannot be made durable").arg(path);
        return false;
    }
    return true;
}

bool RemoveSelfRemovalMark(const QString& installerId, QString& error)
{
    const QString path = SelfRemovalMarkOf(installerId);
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
        error = QString("'%1' cannot be removed: %2").arg(path, SystemError());
        return false;
    }
    return true;
}

} // namespace ZolvaInstaller::InstallClient
