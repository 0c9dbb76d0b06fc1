#include "core/utils/file_remover.h"

#include "core/io/folder_handle.h"
#include "core/io/join_path.h"
#include "core/io/relative_path.h"
#include "core/log/log.h"
#include "core/utils/job_thread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ZolvaInstaller::Core::Utils {

namespace {

// Entries in the order they are removed: by name, folders after files.
void SortForRemoval(QList<IO::FolderEntry>& entries)
{
    std::sort(entries.begin(), entries.end(), [](const IO::FolderEntry& a, const IO::FolderEntry& b) {
        if (a.IsFolder() != b.IsFolder()) {
            return b.IsFolder();
        }
        return a.name < b.name;
    });
}

QString Reason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace

FileRemover::FileRemover(QString root, QList<QString> entries, bool continueOnError)
    : continueOnError(continueOnError), entries(std::move(entries)), root(std::move(root))
{
}

FileRemover::~FileRemover()
{
    // A copy still running on its thread is asked to stop and waited for.
    if (workerThread) {
        workerCanceled.Set();
        QuitAndWait(workerThread);
    }
}

void FileRemover::Execute()
{
    hasWorker = false;
    blockedFiles.clear();
    canceled.Clear();
    Run();
}

void FileRemover::ExecuteAsync()
{
    auto* copy = new FileRemover(root, entries, continueOnError);
    workerCanceled.Clear();
    copy->canceled = workerCanceled;
    hasWorker = true;

    connect(copy, &FileRemover::Completed, this, &FileRemover::Completed);
    // The copy runs without clearing its mark, so a Cancel issued right
    // after this call is not lost.
    workerThread = StartOnOwnThread(copy, &FileRemover::Run, &FileRemover::Completed);
}

void FileRemover::Cancel()
{
    if (hasWorker && !canceled.IsSet()) {
        workerCanceled.Set();
    } else {
        canceled.Set();
    }
}

QList<QString> FileRemover::GetBlockedFiles() const
{
    return blockedFiles;
}

void FileRemover::Run()
{
    bool done = false;
    if (!entries.isEmpty()) {
        done = RemoveFiles();
    } else {
        const QString absolute = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
        const IO::FolderHandle parent = IO::FolderHandle::Open(QFileInfo(absolute).path());
        const QByteArray name = IO::LastSegmentOf(absolute);
        const std::optional<IO::FolderEntry> entry = parent.Entry(name);
        if (entry && entry->IsFolder()) {
            done = RemoveDir(parent, *entry);
        } else {
            done = RemoveFile(parent, name);
        }
    }
    ReturnCode code = done ? ReturnCode::Success : ReturnCode::Error;
    if (canceled.IsSet()) {
        code = ReturnCode::Cancel;
    }
    emit Completed(code);
}

bool FileRemover::RemoveFile(const IO::FolderHandle& folder, const QByteArray& name)
{
    const QString path = folder.IsOpen() ? folder.PathOf(name) : IO::JoinPath(root, QFile::decodeName(name));
    Log::LogInfo(QString("<FileRemover> Removing file '%1'").arg(path));
    if (folder.Remove(name)) {
        Log::LogInfo(QString("<FileRemover> File '%1' removed").arg(path));
        return true;
    }
    if (errno == ENOENT) {
        Log::LogWarning(QString("<FileRemover> File '%1' not found").arg(path));
        return true;
    }
    // Gives the owner read and write access and deletes again. When that
    // does not help, the file gets its old mode back, so a file that stays
    // behind is never left more open than it was. A link is never changed
    // (that would change its target).
    const std::optional<IO::FolderEntry> entry = folder.Entry(name);
    if (entry && !entry->IsLink() && !entry->IsFolder() &&
        folder.SetMode(name, entry->mode | S_IRUSR | S_IWUSR)) {
        if (folder.Remove(name)) {
            Log::LogInfo(QString("<FileRemover> File '%1' removed").arg(path));
            return true;
        }
        folder.SetMode(name, entry->mode);
    }
    Log::LogError(QString("<FileRemover> File '%1' found, cannot remove").arg(path));
    blockedFiles.append(path);
    return false;
}

bool FileRemover::RemoveDir(const IO::FolderHandle& parent, const IO::FolderEntry& entry)
{
    const QString path = parent.PathOf(entry.name);
    Log::LogInfo(QString("<FileRemover> Removing directory: %1").arg(path));
    // The folder is entered through its parent's descriptor and must be the
    // folder that was listed: a folder swapped for a link (or for another
    // folder) since is not followed, and its content stays untouched.
    const IO::FolderHandle folder = parent.Child(entry);
    if (!folder.IsOpen()) {
        if (errno == ENOENT) {
            Log::LogWarning(QString("<FileRemover> The '%1' directory does not exist").arg(path));
            return true;
        }
        Log::LogError(QString("<FileRemover> The directory '%1' is not the one listed (%2), not removed")
                          .arg(path, Reason()));
        blockedFiles.append(path);
        return false;
    }
    std::optional<QList<IO::FolderEntry>> children = folder.List();
    if (!children) {
        Log::LogError(QString("<FileRemover> Cannot read the directory '%1': %2").arg(path, Reason()));
        blockedFiles.append(path);
        return false;
    }
    IO::FolderHandle::NotifyListed(path);
    SortForRemoval(*children);
    for (const IO::FolderEntry& child : *children) {
        if (canceled.IsSet()) {
            return false;
        }
        const bool removed = child.IsFolder() ? RemoveDir(folder, child) : RemoveFile(folder, child.name);
        if (!removed && !continueOnError) {
            return false;
        }
    }
    // Fails, without a message of its own, when a blocked file is still inside.
    return parent.RemoveFolder(entry.name);
}

bool FileRemover::RemoveFiles()
{
    const IO::FolderHandle top = IO::FolderHandle::Open(root);
    bool allRemoved = true;
    for (const QString& entry : entries) {
        if (canceled.IsSet()) {
            return false;
        }
        bool removed = false;
        if (!QFileInfo(entry).isRelative()) {
            const QString absolute = QDir::cleanPath(entry);
            removed = RemoveFile(IO::FolderHandle::Open(QFileInfo(absolute).path()), IO::LastSegmentOf(absolute));
        } else if (IO::ClimbsAboveBase(entry)) {
            Log::LogError(QString("<FileRemover> Entry '%1' lies outside of '%2', not removed").arg(entry, root));
        } else {
            // Reached from the root without following a link on the way.
            const QString clean = QDir::cleanPath(entry);
            const qsizetype slash = clean.lastIndexOf('/');
            removed = RemoveFile(slash < 0 ? IO::FolderHandle::Open(root) : top.Below(clean.left(slash)),
                                 IO::LastSegmentOf(clean));
        }
        if (!removed) {
            if (!continueOnError) {
                return false;
            }
            allRemoved = false;
        }
    }
    return allRemoved;
}

}  // namespace ZolvaInstaller::Core::Utils
