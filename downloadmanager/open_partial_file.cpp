#include "downloadmanager/open_partial_file.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace ZolvaInstaller::Core::DownloadManager {

namespace {

QString SystemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

OpenPartialFile::OpenPartialFile(IO::FolderHandle folder, QByteArray partName, QByteArray targetName, int descriptor)
    : folder(std::move(folder)), partName(std::move(partName)), targetName(std::move(targetName)),
      descriptor(descriptor)
{
}

OpenPartialFile::~OpenPartialFile()
{
    ::close(descriptor);
}

std::shared_ptr<OpenPartialFile> OpenPartialFile::Create(const QString& target, quint64 size, QString& error)
{
    const QString absolute = QFileInfo(target).absoluteFilePath();
    IO::FolderHandle folder = IO::FolderHandle::OpenAsNamedOrCreate(QFileInfo(absolute).path(), 0777);
    if (!folder.IsOpen()) {
        error = QString("the folder '%1' cannot be made or opened: %2").arg(QFileInfo(absolute).path(), SystemReason());
        return nullptr;
    }
    return MakeIn(std::move(folder), IO::LastSegmentOf(absolute), size, error);
}

std::shared_ptr<OpenPartialFile> OpenPartialFile::Renewed(quint64 size, QString& error) const
{
    IO::FolderHandle same = folder.Below(".");
    if (!same.IsOpen()) {
        error = QString("the folder '%1' cannot be opened again: %2").arg(folder.Path(), SystemReason());
        return nullptr;
    }
    return MakeIn(std::move(same), targetName, size, error);
}

std::shared_ptr<OpenPartialFile> OpenPartialFile::MakeIn(IO::FolderHandle folder, const QByteArray& targetName,
                                                         quint64 size, QString& error)
{
    const QByteArray partName = targetName + ".part";
    constexpr int flags = O_RDWR | O_CREAT | O_EXCL;
    int descriptor = folder.OpenFile(partName, flags, 0666);
    if (descriptor < 0 && errno == EEXIST) {
        // The name is taken (an earlier run's part file, a link): whatever
        // has it loses it, and the part file is made new.
        if (!folder.Remove(partName) && errno != ENOENT) {
            error = QString("'%1' cannot be replaced: %2").arg(folder.PathOf(partName), SystemReason());
            return nullptr;
        }
        descriptor = folder.OpenFile(partName, flags, 0666);
    }
    if (descriptor < 0) {
        error = QString("'%1' cannot be created: %2").arg(folder.PathOf(partName), SystemReason());
        return nullptr;
    }
    if (::ftruncate(descriptor, off_t(size)) != 0) {
        error = QString("'%1' cannot be given its size: %2").arg(folder.PathOf(partName), SystemReason());
        folder.Remove(partName);
        ::close(descriptor);
        return nullptr;
    }
    IO::FolderHandle::NotifyListed(folder.Path());
    return std::shared_ptr<OpenPartialFile>(
        new OpenPartialFile(std::move(folder), partName, targetName, descriptor));
}

bool OpenPartialFile::Replace(QString& error) const
{
    const std::optional<IO::FolderEntry> existing = folder.Entry(targetName);
    if (existing && !existing->IsRegular() && !existing->IsLink()) {
        error = QString::fromLocal8Bit(std::strerror(existing->IsFolder() ? EISDIR : EEXIST));
        Remove();
        return false;
    }
    if (!IsInPlace()) {
        error = QString("'%1' is no longer the file that was downloaded").arg(folder.PathOf(partName));
        return false;
    }
    if (folder.Rename(partName, folder, targetName)) {
        return true;
    }
    error = SystemReason();
    Remove();
    return false;
}

bool OpenPartialFile::IsInPlace() const
{
    struct stat status;
    const std::optional<IO::FolderEntry> part = folder.Entry(partName);
    return part && ::fstat(descriptor, &status) == 0 && part->device == status.st_dev && part->inode == status.st_ino;
}

void OpenPartialFile::Remove() const
{
    if (IsInPlace()) {
        folder.Remove(partName);
    }
}

} // namespace ZolvaInstaller::Core::DownloadManager
