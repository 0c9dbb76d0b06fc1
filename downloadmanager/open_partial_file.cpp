#include "downloadmanager/open_partial_file.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace ZolvaInstaller::Core::DownloadManager {

namespace {

QString SystemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Takes the part file's lock without waiting: false when another run holds
// it, which means that run is writing the file.
bool LockPartFile(int descriptor)
{
    return ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
}

bool HoldsName(const IO::FolderHandle& folder, const QByteArray& name, int descriptor)
{
    struct stat status;
    const std::optional<IO::FolderEntry> entry = folder.Entry(name);
    return entry && ::fstat(descriptor, &status) == 0 && entry->device == status.st_dev &&
           entry->inode == status.st_ino;
}

QString HeldByAnotherRunText(const QString& path)
{
    return QString("'%1' is being downloaded by another run; it is left as it is").arg(path);
}

// Removes what holds `partName` when that is no run's part file: a link, or
// a regular file whose lock nobody holds (the part file of a run that ended).
// A regular file another run holds the lock of stays untouched, `error`
// naming it.
bool RemoveUnheld(const IO::FolderHandle& folder, const QByteArray& partName, QString& error)
{
    const std::optional<IO::FolderEntry> entry = folder.Entry(partName);
    int existing = -1;
    if (entry && entry->IsRegular()) {
        existing = folder.OpenFile(partName, O_RDONLY | O_NONBLOCK);
        // A file whose lock cannot be asked for may be a run's: it stays.
        if (existing < 0 && errno != ENOENT) {
            error = QString("'%1' cannot be replaced: %2").arg(folder.PathOf(partName), SystemReason());
            return false;
        }
    }
    struct stat status;
    if (existing >= 0 && ::fstat(existing, &status) == 0 && S_ISREG(status.st_mode)) {
        // Kept locked until the name is gone, so no other run takes the
        // file in between; a name that changed hands meanwhile is left alone.
        if (!LockPartFile(existing) || !HoldsName(folder, partName, existing)) {
            ::close(existing);
            error = HeldByAnotherRunText(folder.PathOf(partName));
            return false;
        }
    }
    const bool removed = folder.Remove(partName) || errno == ENOENT;
    const int reason = errno;
    if (existing >= 0) {
        ::close(existing);
    }
    errno = reason;
    if (!removed) {
        error = QString("'%1' cannot be replaced: %2").arg(folder.PathOf(partName), SystemReason());
    }
    return removed;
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
    // This file's own lock would keep the new one from being made.
    Remove();
    return MakeIn(std::move(same), targetName, size, error);
}

std::shared_ptr<OpenPartialFile> OpenPartialFile::MakeIn(IO::FolderHandle folder, const QByteArray& targetName,
                                                         quint64 size, QString& error)
{
    const QByteArray partName = targetName + ".part";
    constexpr int flags = O_RDWR | O_CREAT | O_EXCL;
    int descriptor = folder.OpenFile(partName, flags, 0666);
    if (descriptor < 0 && errno == EEXIST) {
        // The name is taken (an ended run's part file, a link): whatever has
        // it loses it, and the part file is made new; the part file of a run
        // that is still downloading stays that run's.
        if (!RemoveUnheld(folder, partName, error)) {
            return nullptr;
        }
        descriptor = folder.OpenFile(partName, flags, 0666);
    }
    if (descriptor < 0) {
        error = QString("'%1' cannot be created: %2").arg(folder.PathOf(partName), SystemReason());
        return nullptr;
    }
    // The lock is held for as long as this file is written and renamed; it
    // tells every other run that the file is not left over. Another run may
    // have taken the new file's name before the lock: then the name is its.
    if (!LockPartFile(descriptor) || !HoldsName(folder, partName, descriptor)) {
        error = HeldByAnotherRunText(folder.PathOf(partName));
        ::close(descriptor);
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
    return HoldsName(folder, partName, descriptor);
}

void OpenPartialFile::Remove() const
{
    if (IsInPlace()) {
        folder.Remove(partName);
    }
}

} // namespace ZolvaInstaller::Core::DownloadManager
