#include "core/utils/backup_worker.h"

#include "core/io/copy_file_direct.h"
#include "core/io/relative_path.h"
#include "core/log/log.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRandomGenerator>

#include <cstdio>
#include <functional>

namespace ZolvaInstaller::Core::Utils {

namespace {

// Lets OperationType travel through queued connections under its short name.
[[maybe_unused]] const int operationTypeMetaType = qRegisterMetaType<OperationType>("OperationType");

const char* const operationMessage[] = {
    "Copied file: ", "Copied link: ", "Deleted file: ", "Created folder: ", "Deleted empty folder: ",
};

const QString logPrefix = QStringLiteral("<BackupManager>: ");

bool IsPresent(const QFileInfo& info)
{
    return info.exists() || info.isSymLink();
}

// The parent folder of a relative entry, "." for an entry at the top.
QString ParentOf(const QString& entry)
{
    return QFileInfo(entry).path();
}

// A free name beside `destination` for its replacement while it is made.
QString StagingPathFor(const QString& destination)
{
    const QFileInfo info(destination);
    for (;;) {
        const QString candidate =
            QStringLiteral("%1/.%2.%3.part")
                .arg(info.path(), info.fileName(), QString::number(QRandomGenerator::global()->generate(), 16));
        if (!IsPresent(QFileInfo(candidate))) {
            return candidate;
        }
    }
}

enum class Replacement { Done, SourceUnreadable, NotMade, NotRenamed };

// Puts a copy of `source` (or a new link with the target text `link`) in
// place of `destination` in one step: it is made beside the destination and
// renamed over it, so whatever was at the destination stays as it was unless
// the replacement is complete.
Replacement ReplaceWith(const QString& destination, const std::function<bool(const QString&)>& make)
{
    const QString staging = StagingPathFor(destination);
    if (!make(staging)) {
        QFile::remove(staging);
        return Replacement::NotMade;
    }
    if (std::rename(QFile::encodeName(staging).constData(), QFile::encodeName(destination).constData()) != 0) {
        QFile::remove(staging);
        return Replacement::NotRenamed;
    }
    return Replacement::Done;
}

Replacement ReplaceWithCopy(const QString& source, const QString& destination)
{
    const QFileInfo from(source);
    if (!from.isFile() || !from.isReadable()) {
        return Replacement::SourceUnreadable;
    }
    return ReplaceWith(destination, [&](const QString& staging) {
        return IO::CopyFileDirect(QDir::toNativeSeparators(source), QDir::toNativeSeparators(staging));
    });
}

Replacement ReplaceWithLink(const QString& target, const QString& destination)
{
    return ReplaceWith(destination, [&](const QString& staging) { return QFile::link(target, staging); });
}

} // namespace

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
    return std::exchange(behavior, replacement);
}

void BackupWorker::resetProgress()
{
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
    Behavior quiet = behavior;
    quiet.reportCompletion = false;
    const Behavior saved = overrideBehavior(quiet);
    const ReturnCode result = copy(backupFolder, sourceFolder, false);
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
    backedUpFiles.append(links.keys());

    QList<QString> failedFiles;
    for (qsizetype i = backedUpFiles.size() - 1; i >= 0; --i) {
        if (isInterrupted()) {
            backedUpFiles = backedUpFiles.first(i + 1) + failedFiles;
            return stopRemoval(failedFiles, {});
        }
        const QString& entry = backedUpFiles.at(i);
        const QFileInfo info(backupFolder, entry);
        // Entries are relative to the backup folder; one that is not is
        // never deleted, so the folder that was backed up stays untouched.
        const bool inside = QFileInfo(entry).isRelative() && !IO::ClimbsAboveBase(entry);
        const qint64 size = info.size();
        if (inside && (info.isFile() || info.isSymLink()) && QFile::remove(info.filePath())) {
            logOperation(info.filePath(), OperationType::DeleteFile);
            adjustProgress(entry, OperationType::DeleteFile, size + 1);
        } else {
            failedFiles.prepend(entry);
        }
    }
    backedUpFiles = failedFiles;

    QList<QString> failedFolders;
    for (qsizetype i = createdFolders.size() - 1; i >= 0; --i) {
        if (isInterrupted()) {
            createdFolders = createdFolders.first(i + 1) + failedFolders;
            return stopRemoval(failedFiles, failedFolders);
        }
        const QString& folder = createdFolders.at(i);
        if (QFileInfo(folder).isDir() && QDir().rmdir(folder)) {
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
        if (creating) {
            undoFailedCreation();
        }
        return error(text);
    };
    const auto stop = [&] {
        return creating ? undoInterruptedCreation() : interruption("Restoring backup is interrupted");
    };

    // A restore also brings back the directory itself, and the folders above
    // it, when they were removed after the backup.
    if (!creating && !makeMissingFolders(to)) {
        return fail(QString("Cannot restore directory '%1'").arg(to.absolutePath()));
    }
    const QString folderFailure = creating ? "Cannot backup directory '%1'" : "Cannot restore directory '%1'";
    for (const QString& folder : folders) {
        if (isInterrupted()) {
            return stop();
        }
        if (!makeSubpath(to, folder, creating)) {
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
        if (!makeSubpath(to, ParentOf(entry), creating)) {
            return fail(QString("Cannot create destination for '%1'").arg(destination));
        }
        const Replacement copied = ReplaceWithCopy(source, destination);
        if (copied == Replacement::NotRenamed) {
            return fail(QString("Cannot overwrite '%1'").arg(destination));
        }
        if (copied != Replacement::Done) {
            return fail(QString("Cannot copy '%1'").arg(source));
        }
        logOperation(source, OperationType::CopyFile);
        if (creating) {
            backedUpFiles.append(entry);
        }
        adjustProgress(entry, OperationType::CopyFile, QFileInfo(source).size() + 1);
    }

    for (auto link = links.cbegin(); link != links.cend(); ++link) {
        const QString destination = QFileInfo(to, link.key()).filePath();
        if (!makeSubpath(to, ParentOf(link.key()), creating)) {
            return fail(QString("Cannot create destination for '%1'").arg(destination));
        }
        const Replacement made = ReplaceWithLink(link.value(), destination);
        if (made == Replacement::NotRenamed) {
            return fail(QString("Cannot overwrite '%1'").arg(destination));
        }
        if (made != Replacement::Done) {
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

bool BackupWorker::makeMissingFolders(const QDir& folder)
{
    QString existing = QDir::cleanPath(folder.absolutePath());
    QStringList missing;
    while (!QFileInfo(existing).isDir()) {
        const QFileInfo info(existing);
        if (info.path() == existing) {
            return false;
        }
        missing.prepend(info.fileName());
        existing = info.path();
    }
    return missing.isEmpty() || makeSubpath(QDir(existing), missing.join('/'), false);
}

bool BackupWorker::makeSubpath(const QDir& base, const QString& relativePath, bool record)
{
    QString current = base.path();
    for (const QString& part : relativePath.split('/', Qt::SkipEmptyParts)) {
        const QString next = QDir::cleanPath(current + "/" + part);
        if (!QFileInfo(next).isDir()) {
            QDir parent(next);
            if (!parent.cdUp() || !parent.mkdir(QFileInfo(next).fileName())) {
                return false;
            }
            logOperation(next, OperationType::CreateFolder);
            if (record) {
                createdFolders.append(next);
            }
        }
        current = next;
    }
    return true;
}

bool BackupWorker::isInterrupted()
{
    return behavior.interruptible && interrupted.TakeIfSet();
}

void BackupWorker::forgetUncopiedLinks()
{
    for (auto link = links.begin(); link != links.end();) {
        if (QFileInfo(backupFolder, link.key()).isSymLink()) {
            ++link;
        } else {
            link = links.erase(link);
        }
    }
}

void BackupWorker::undoFailedCreation()
{
    forgetUncopiedLinks();
    const Behavior saved = overrideBehavior({false, false, false});
    RemoveBackup();
    overrideBehavior(saved);
}

ReturnCode BackupWorker::undoInterruptedCreation()
{
    // The copies are deleted again; progress runs back towards 0.
    forgetUncopiedLinks();
    countingDown = 1;
    const Behavior saved = overrideBehavior({true, false, false});
    RemoveBackup();
    overrideBehavior(saved);
    countingDown = 0;
    return interruption("Creating backup is interrupted");
}

ReturnCode BackupWorker::stopRemoval(const QList<QString>& failedFiles, const QList<QString>& failedFolders)
{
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
    QMutexLocker lock(&progressLock);
    progressTotal += countingDown ? -amount : amount;
    if (behavior.reportProgress) {
        emit ProgressChanged(entry, operation, progressTotal);
    }
}

ReturnCode BackupWorker::error(const QString& text)
{
    Log::LogError(logPrefix + text);
    if (behavior.reportCompletion) {
        emit Completed(ReturnCode::Error);
    }
    return ReturnCode::Error;
}

ReturnCode BackupWorker::interruption(const QString& text)
{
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
