#include "core/utils/file_remover.h"

#include "core/io/join_path.h"
#include "core/io/relative_path.h"
#include "core/log/log.h"
#include "core/utils/job_thread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace ZolvaInstaller::Core::Utils {

namespace {

namespace fs = std::filesystem;

// Gives the owner read and write access and deletes again. When that does
// not help, the file gets its old permissions back, so a file that stays
// behind is never left more open than it was.
bool RemoveWithOwnerAccess(const QString& path)
{
    const fs::path native(QFile::encodeName(path).toStdString());
    std::error_code error;
    const fs::file_status status = fs::symlink_status(native, error);
    if (error || fs::is_symlink(status)) {
        // Changing a link's permissions would change its target's.
        return false;
    }
    const fs::perms original = status.permissions();
    fs::permissions(native, original | fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace,
                    error);
    if (error) {
        return false;
    }
    if (QFile::remove(path)) {
        return true;
    }
    fs::permissions(native, original, fs::perm_options::replace, error);
    return false;
}

bool IsPresentOrDanglingLink(const QFileInfo& info)
{
    return info.exists() || info.isSymLink();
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
        const QFileInfo info(root);
        done = info.isDir() && !info.isSymLink() ? RemoveDir(QDir(root)) : RemoveFile(root);
    }
    ReturnCode code = done ? ReturnCode::Success : ReturnCode::Error;
    if (canceled.IsSet()) {
        code = ReturnCode::Cancel;
    }
    emit Completed(code);
}

bool FileRemover::RemoveFile(const QString& path)
{
    Log::LogInfo(QString("<FileRemover> Removing file '%1'").arg(path));
    if (QFile::remove(path)) {
        Log::LogInfo(QString("<FileRemover> File '%1' removed").arg(path));
        return true;
    }
    if (!IsPresentOrDanglingLink(QFileInfo(path))) {
        Log::LogWarning(QString("<FileRemover> File '%1' not found").arg(path));
        return true;
    }
    if (RemoveWithOwnerAccess(path)) {
        Log::LogInfo(QString("<FileRemover> File '%1' removed").arg(path));
        return true;
    }
    Log::LogError(QString("<FileRemover> File '%1' found, cannot remove").arg(path));
    blockedFiles.append(path);
    return false;
}

bool FileRemover::RemoveDir(const QDir& directory)
{
    const QString path = directory.absolutePath();
    Log::LogInfo(QString("<FileRemover> Removing directory: %1").arg(path));
    if (!directory.exists()) {
        Log::LogWarning(QString("<FileRemover> The '%1' directory does not exist").arg(path));
        return true;
    }
    const QFileInfoList children = directory.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name | QDir::DirsLast);
    for (const QFileInfo& child : children) {
        if (canceled.IsSet()) {
            return false;
        }
        const bool removed =
            child.isDir() && !child.isSymLink() ? RemoveDir(QDir(child.filePath())) : RemoveFile(child.filePath());
        if (!removed && !continueOnError) {
            return false;
        }
    }
    // Fails, without a message of its own, when a blocked file is still inside.
    return directory.rmdir(path);
}

bool FileRemover::RemoveFiles()
{
    bool allRemoved = true;
    for (const QString& entry : entries) {
        if (canceled.IsSet()) {
            return false;
        }
        bool removed = false;
        if (!QFileInfo(entry).isRelative()) {
            removed = RemoveFile(entry);
        } else if (IO::ClimbsAboveBase(entry)) {
            Log::LogError(QString("<FileRemover> Entry '%1' lies outside of '%2', not removed").arg(entry, root));
        } else {
            removed = RemoveFile(IO::JoinPath(root, entry));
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
