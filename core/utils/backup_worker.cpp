/*
 * Copies chosen files and links between a directory and its backup folder, and deletes the backup
 * again. Creating and restoring share copy() with the two folders swapped; RemoveBackup serves as
 * an operation of its own, as the last step of a restore and as the way to undo an unfinished
 * creation. The lists of files, created folders and links belong to the caller and are changed in
 * place, so after a run they tell what is still in the backup. Behavior says which signals go out
 * and whether a cancel is heeded; it is replaced for nested steps, so that one operation announces
 * one result.
 */
#include "core/utils/backup_worker.h"

#include "core/io/folder_handle.h"
#include "core/io/relative_path.h"
#include "core/log/log.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QScopeGuard>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::Core::Utils {

namespace {

// Lets OperationType travel through queued connections under its short name.
[[maybe_unused]] const int operationTypeMetaType = qRegisterMetaType<OperationType>("OperationType");

// Indexed by the value of OperationType in logOperation, so the order must follow the enumeration.
const char* const operationMessage[] = {
    "Copied file: ", "Copied link: ", "Deleted file: ", "Created folder: ", "Deleted empty folder: ",
};

const QString logPrefix = QStringLiteral("<BackupManager>: ");

// The parent folder of a relative entry, "." for an entry at the top.
QString ParentOf(const QString& entry)
{
    return QFileInfo(entry).path();
}

QByteArray NameOf(const QString& entry)
{
    return IO::LastSegmentOf(entry);
}

} // namespace

// The last three lists are kept as references and must outlive the worker. sourceFolder stays the
// backed-up directory even in a restore, where the files travel towards it.
BackupWorker::BackupWorker(const QDir& sourceFolder, QDir backupFolder, QList<QString> files, QList<QString> folders,
                           QMap<QString, QString>& links, QList<QString>& backedUpFiles, QList<QString>& createdFolders,
                           bool signalsOn, CancelMark interrupted)
    : sourceFolder(sourceFolder), backupFolder(std::move(backupFolder)), files(std::move(files)),
      folders(std::move(folders)), behavior{signalsOn, signalsOn, true}, interrupted(std::move(interrupted)),
      backedUpFiles(backedUpFiles), createdFolders(createdFolders), links(links)
{
}

void BackupWorker::Interrupt()
{
    interrupted.Set();
}

BackupWorker::Behavior BackupWorker::overrideBehavior(Behavior replacement)
{
    // Returns the former settings; the caller has to put them back with a second call, or the rest
    // of the operation runs with the replacement.
    return std::exchange(behavior, replacement);
}

void BackupWorker::resetProgress()
{
    // Takes the lock of adjustProgress, so a reset cannot fall between an addition and the signal
    // that reports it.
    QMutexLocker lock(&progressLock);
    progressTotal = 0;
}

ReturnCode BackupWorker::CreateBackup()
{
    return copy(sourceFolder, backupFolder, true);
}

ReturnCode BackupWorker::Restore()
{
    if (backedUpFiles.isEmpty() && createdFolders.isEmpty()) {
        return error("No backup to restore from");
    }
    // copy() and RemoveBackup would each emit Completed. Both are muted, and the one result goes
    // out at the end, after the settings are back.
    Behavior quiet = behavior;
    quiet.reportCompletion = false;
    const Behavior saved = overrideBehavior(quiet);
    const ReturnCode result = copy(backupFolder, sourceFolder, false);
    // A failed or cancelled restore keeps the whole backup, so it can be tried again. Once the
    // copying succeeded, its result stands whatever the removal returns.
    if (result == ReturnCode::Success) {
        RemoveBackup();
    }
    overrideBehavior(saved);
    if (behavior.reportCompletion) {
        emit Completed(result);
    }
    return result;
}

ReturnCode BackupWorker::RemoveBackup()
{
    if (backedUpFiles.isEmpty() && createdFolders.isEmpty()) {
        return error("No backup to remove");
    }
    // Links join the files so that one loop deletes both. The loop runs from the end, so links go
    // first.
    backedUpFiles.append(links.keys());

    // Entries are unlinked through the backup's own folders, never through a
    // link that took a folder's place.
    const IO::FolderHandle backupTop = IO::FolderHandle::Open(backupFolder.absolutePath());
    QList<QString> failedFiles;
    for (qsizetype i = backedUpFiles.size() - 1; i >= 0; --i) {
        if (isInterrupted()) {
            // Walking backwards makes the untouched entries a plain front part of the list. With
            // five entries, the last one failed, the fourth deleted and the cancel seen at index
            // 2, the first three and the fifth remain.
            backedUpFiles = backedUpFiles.first(i + 1) + failedFiles;
            return stopRemoval(failedFiles, {});
        }
        // Refers into backedUpFiles, so that list must not change within a pass; failures are
        // collected separately.
        const QString& entry = backedUpFiles.at(i);
        const QFileInfo info(backupFolder, entry);
        // Entries are relative to the backup folder; one that is not is
        // never deleted, so the folder that was backed up stays untouched.
        const bool inside = QFileInfo(entry).isRelative() && !IO::ClimbsAboveBase(entry);
        const IO::FolderHandle folder = inside ? backupTop.Below(ParentOf(entry)) : IO::FolderHandle();
        const std::optional<IO::FolderEntry> found = folder.Entry(NameOf(entry));
        // Measured before the removal, while there is still something to measure.
        const qint64 size = found ? info.size() : 0;
        // A folder found under the name of a saved file is left alone and counted as a failure.
        if (found && !found->IsFolder() && folder.Remove(found->name)) {
            logOperation(info.filePath(), OperationType::DeleteFile);
            adjustProgress(entry, OperationType::DeleteFile, size + 1);
        } else {
            // Prepending undoes the backward walk, so the failed entries keep their original
            // order.
            failedFiles.prepend(entry);
        }
    }
    backedUpFiles = failedFiles;

    QList<QString> failedFolders;
    // Folders are recorded as they are made, parents before children, so going backwards empties
    // each one before its own turn: x/y, then x, then the backup folder.
    for (qsizetype i = createdFolders.size() - 1; i >= 0; --i) {
        if (isInterrupted()) {
            createdFolders = createdFolders.first(i + 1) + failedFolders;
            return stopRemoval(failedFiles, failedFolders);
        }
        // Unlike the file entries, these are recorded as paths of their own and are not looked up
        // below the backup folder.
        const QString& folder = createdFolders.at(i);
        const QString clean = QDir::cleanPath(folder);
        if (IO::FolderHandle::Open(QFileInfo(clean).path()).RemoveFolder(NameOf(clean))) {
            logOperation(folder, OperationType::DeleteEmptyFolder);
        } else {
            failedFolders.prepend(folder);
        }
    }
    createdFolders = failedFolders;

    const ReturnCode result =
        backedUpFiles.isEmpty() && createdFolders.isEmpty() ? ReturnCode::Success : ReturnCode::Error;
    if (behavior.reportCompletion) {
        emit Completed(result);
    }
    return result;
}

ReturnCode BackupWorker::copy(const QDir& from, const QDir& to, bool creating)
{
    const auto fail = [&](const QString& text) {
        // The undo comes before the error is announced, so a listener told of the failure finds
        // the partial copies already dealt with.
        if (creating) {
            undoFailedCreation();
        }
        return error(text);
    };
    const auto stop = [&] {
        // An interrupted restore is not undone: the files already brought back stay, and so does
        // the backup.
        return creating ? undoInterruptedCreation() : interruption("Restoring backup is interrupted");
    };

    // Every folder is entered from the one above it without following a
    // link: a folder of the directory swapped for a link since the backup was
    // made is an error, and nothing is written where the link points. A
    // restore also brings back the directory itself, and the folders above
    // it, when they were removed after the backup.
    const IO::FolderHandle top = creating ? openBackupFolder(to, folders.contains(".")) : makeMissingFolders(to);
    if (!top.IsOpen()) {
        return fail(creating ? QString("Cannot backup directory '.'")
                             : QString("Cannot restore directory '%1'").arg(to.absolutePath()));
    }
    const IO::FolderHandle fromTop = IO::FolderHandle::Open(from.absolutePath());
    const QString folderFailure = creating ? "Cannot backup directory '%1'" : "Cannot restore directory '%1'";
    // Made before the files, so that empty folders appear too. The entry "." makes nothing here;
    // its use was to allow creating the top folder above.
    for (const QString& folder : folders) {
        if (isInterrupted()) {
            return stop();
        }
        if (!makeSubpath(top, folder, creating).IsOpen()) {
            return fail(folderFailure.arg(folder));
        }
    }

    // Each file and link is made beside its destination and then renamed
    // over it: what is at the destination stays as it was unless its
    // replacement is complete.
    for (const QString& entry : files) {
        if (isInterrupted()) {
            return stop();
        }
        const QString source = QFileInfo(from, entry).filePath();
        const QString destination = QFileInfo(to, entry).filePath();
        const IO::FolderHandle target = makeSubpath(top, ParentOf(entry), creating);
        if (!target.IsOpen()) {
            return fail(QString("Cannot create destination for '%1'").arg(destination));
        }
        // Without O_NONBLOCK, opening a pipe that took the place of a file would wait for a
        // writer. For a regular file the flag changes nothing.
        const int file = fromTop.Below(ParentOf(entry)).OpenFile(NameOf(entry), O_RDONLY | O_NONBLOCK);
        // Closes the file at the end of each pass and also on the early returns below.
        const auto closeFile = qScopeGuard([file] {
            if (file >= 0) {
                ::close(file);
            }
        });
        struct stat status;
        // The type is read from the opened file and not from its path, so what is checked is what
        // gets copied.
        if (file < 0 || ::fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
            return fail(QString("Cannot copy '%1'").arg(source));
        }
        // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100755
        // becomes 0755.
        if (!target.PlaceCopy(file, NameOf(entry), status.st_mode & 07777, true, false)) {
            // Looks at the destination again only to choose the message: a folder in the way names
            // the destination, any other failure the source.
            const std::optional<IO::FolderEntry> there = target.Entry(NameOf(entry));
            return fail(QString(there && there->IsFolder() ? "Cannot overwrite '%1'" : "Cannot copy '%1'")
                            .arg(there && there->IsFolder() ? destination : source));
        }
        logOperation(source, OperationType::CopyFile);
        if (creating) {
            // Recorded right after each copy, so an undo deletes exactly what was finished. A
            // restore must not add to the list, which describes the backup.
            backedUpFiles.append(entry);
        }
        // The extra 1 lets an empty file move the progress as well.
        adjustProgress(entry, OperationType::CopyFile, qint64(status.st_size) + 1);
    }

    // Links are not added to backedUpFiles; RemoveBackup takes them from this map.
    for (auto link = links.cbegin(); link != links.cend(); ++link) {
        const QString destination = QFileInfo(to, link.key()).filePath();
        const IO::FolderHandle target = makeSubpath(top, ParentOf(link.key()), creating);
        if (!target.IsOpen()) {
            return fail(QString("Cannot create destination for '%1'").arg(destination));
        }
        if (!target.PlaceLink(QFile::encodeName(link.value()), NameOf(link.key()))) {
            const std::optional<IO::FolderEntry> there = target.Entry(NameOf(link.key()));
            if (there && there->IsFolder()) {
                return fail(QString("Cannot overwrite '%1'").arg(destination));
            }
            return fail(QString("Cannot copy link '%1'").arg(link.key()));
        }
        logOperation(link.key(), OperationType::CopyLink);
        adjustProgress(link.key(), OperationType::CopyLink, QFileInfo(from, link.key()).size() + 1);
    }

    if (behavior.reportCompletion) {
        emit Completed(ReturnCode::Success);
    }
    return ReturnCode::Success;
}

IO::FolderHandle BackupWorker::openBackupFolder(const QDir& folder, bool create)
{
    const QString path = QDir::cleanPath(folder.absolutePath());
    IO::FolderHandle top = IO::FolderHandle::Open(path);
    // A folder that exists is used as it is. Only a missing one is made, and only if allowed; any
    // other failure is returned to the caller.
    if (top.IsOpen() || !create || errno != ENOENT) {
        return top;
    }
    bool made = false;
    top = IO::FolderHandle::Open(QFileInfo(path).path()).MakeChild(NameOf(path), 0777, &made);
    // Only a folder made here is recorded, so a backup folder that was there before is not deleted
    // with the backup.
    if (made) {
        logOperation(path, OperationType::CreateFolder);
        createdFolders.append(path);
    }
    return top;
}

IO::FolderHandle BackupWorker::makeMissingFolders(const QDir& folder)
{
    QList<QString> made;
    IO::FolderHandle top = IO::FolderHandle::OpenOrCreate(folder.absolutePath(), 0777, &made);
    // Logged but not put into createdFolders: a removal of the backup deletes those folders, and
    // the restored directory has to stay.
    for (const QString& path : made) {
        logOperation(path, OperationType::CreateFolder);
    }
    return top;
}

IO::FolderHandle BackupWorker::makeSubpath(const IO::FolderHandle& base, const QString& relativePath, bool record)
{
    // Starts with a second handle on the base, because the variable is replaced at each level.
    // "a/./b" makes or enters a, then b; "." alone returns the base.
    IO::FolderHandle current = base.Below(".");
    for (const QString& part : relativePath.split('/', Qt::SkipEmptyParts)) {
        if (part == ".") {
            continue;
        }
        bool made = false;
        current = current.MakeChild(QFile::encodeName(part), 0777, &made);
        if (!current.IsOpen()) {
            return current;
        }
        if (made) {
            logOperation(current.Path(), OperationType::CreateFolder);
            if (record) {
                createdFolders.append(current.Path());
            }
        }
    }
    return current;
}

bool BackupWorker::isInterrupted()
{
    // While interruptible is off the mark is not even looked at, so a cancel cannot cut an undo
    // short.
    return behavior.interruptible && interrupted.TakeIfSet();
}

void BackupWorker::forgetUncopiedLinks()
{
    // The map is filled at selection, before anything is copied. Links that were never made would
    // be counted by RemoveBackup as failed deletions and kept as backup content, so this runs
    // before it. erase() returns the next link, hence no step forward in that branch.
    for (auto link = links.begin(); link != links.end();) {
        const std::optional<IO::FolderEntry> copied =
            IO::FolderHandle::Open(backupFolder.absolutePath()).Below(ParentOf(link.key())).Entry(NameOf(link.key()));
        if (copied && copied->IsLink()) {
            ++link;
        } else {
            link = links.erase(link);
        }
    }
}

void BackupWorker::undoFailedCreation()
{
    forgetUncopiedLinks();
    // All three settings are off: the undo is silent, and the caller's error() gives the only
    // answer.
    const Behavior saved = overrideBehavior({false, false, false});
    RemoveBackup();
    overrideBehavior(saved);
}

ReturnCode BackupWorker::undoInterruptedCreation()
{
    // The copies are deleted again; progress runs back towards 0.
    forgetUncopiedLinks();
    // Turns the amounts of the removal negative. After files of 100 and 50 bytes the total is 101
    // + 51 = 152; deleting the second leaves 101, deleting the first 0.
    countingDown = 1;
    // Progress stays on so that listeners see the countdown; completion is left to interruption()
    // below.
    const Behavior saved = overrideBehavior({true, false, false});
    RemoveBackup();
    overrideBehavior(saved);
    countingDown = 0;
    return interruption("Creating backup is interrupted");
}

ReturnCode BackupWorker::stopRemoval(const QList<QString>& failedFiles, const QList<QString>& failedFolders)
{
    // The callers have already stored what remains in the lists; this step only logs the entries
    // that failed before the cancel.
    for (const QString& file : failedFiles) {
        Log::LogError(logPrefix + QString("Cannot remove file '%1' from backup").arg(file));
    }
    for (const QString& folder : failedFolders) {
        Log::LogError(logPrefix + QString("Cannot remove dir '%1' from backup").arg(folder));
    }
    return interruption("Removing backup is interrupted");
}

void BackupWorker::adjustProgress(const QString& entry, OperationType operation, qint64 amount)
{
    // Held until the signal is out, so totals are reported in the order they were reached. A
    // directly connected slot runs while the lock is held.
    QMutexLocker lock(&progressLock);
    progressTotal += countingDown ? -amount : amount;
    if (behavior.reportProgress) {
        emit ProgressChanged(entry, operation, progressTotal);
    }
}

ReturnCode BackupWorker::error(const QString& text)
{
    Log::LogError(logPrefix + text);
    // Off within a restore or an undo, where the outer operation announces the result. The code is
    // returned either way, for blocking callers.
    if (behavior.reportCompletion) {
        emit Completed(ReturnCode::Error);
    }
    return ReturnCode::Error;
}

ReturnCode BackupWorker::interruption(const QString& text)
{
    // Logged as information and returned as Cancel, so callers can tell a wanted stop from a
    // failure.
    Log::LogInfo(logPrefix + text);
    if (behavior.reportCompletion) {
        emit Completed(ReturnCode::Cancel);
    }
    return ReturnCode::Cancel;
}

void BackupWorker::logOperation(const QString& path, OperationType operation)
{
    Log::LogInfo(logPrefix + operationMessage[static_cast<int>(operation)] + path);
}

}  // namespace ZolvaInstaller::Core::Utils
