/*
 * Writes, recognises and deletes the file that records a self-removal in progress. All three
 * operations take the path from SelfRemovalMarkOf, and writer and reader both take the content
 * from MarkText, so a mark is compared byte by byte and never parsed. The reader answers false on
 * every failure; the writer and the remover also describe theirs in the error text.
 */
#include "installclient/package/self_removal_mark.h"

#include "core/io/durable_writes.h"
#include "database/session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::InstallClient {

namespace {

QString SystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Cleaning gives "/opt/app/" and "/opt/app" the same text, so the writing and the reading run may
// spell a path differently in this way.
QByteArray MarkText(const QString& installerFolder, const QString& database)
{
    const auto clean = [](const QString& path) { return path.isEmpty() ? QString() : QDir::cleanPath(path); };
    return QFile::encodeName(clean(installerFolder)) + '\n' + QFile::encodeName(clean(database)) + '\n';
}

} // namespace

QString SelfRemovalMarkOf(const QString& installerId)
{
    return StowkeeperCommon::Session::StableFolder() + "/" + installerId + QStringLiteral(".self-removal");
}

bool IsSelfRemovalMarked(const QString& installerId, const QString& installerFolder, const QString& database)
{
    if (installerId.isEmpty()) {
        return false;
    }
    const int descriptor =
        ::open(QFile::encodeName(SelfRemovalMarkOf(installerId)).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    struct stat status;
    const QByteArray expected = MarkText(installerFolder, database);
    // The one extra byte reveals a longer file: with 14 bytes expected, a file of 20 reads as 15
    // and fails the length comparison below.
    QByteArray text(expected.size() + 1, '\0');
    // Asked of the open descriptor, not of the path, so the file examined is the one that is read
    // even if the name is replaced meanwhile.
    const bool regular = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid();
    const ssize_t read = regular ? ::read(descriptor, text.data(), size_t(text.size())) : -1;
    ::close(descriptor);
    return read == expected.size() && text.left(read) == expected;
}

bool WriteSelfRemovalMark(const QString& installerId, const QString& installerFolder, const QString& database,
                          QString& error)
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
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        error = QString("'%1' cannot be written: %2").arg(path, SystemError());
        return false;
    }
    const QByteArray text = MarkText(installerFolder, database);
    // A write that stores only part of the text counts as failed, since a partial mark would not
    // match when read.
    const bool written = ::write(descriptor, text.constData(), size_t(text.size())) == text.size();
    ::close(descriptor);
    if (!written) {
        error = QString("'%1' cannot be written: %2").arg(path, SystemError());
        return false;
    }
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
    // A mark that is already gone is the wanted end state, so removing it twice succeeds.
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
        error = QString("'%1' cannot be removed: %2").arg(path, SystemError());
        return false;
    }
    return true;
}

} // namespace ZolvaInstaller::InstallClient
