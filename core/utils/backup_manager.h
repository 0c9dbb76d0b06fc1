#pragma once

#include "core/core_enums.h"
#include "core/utils/backup_worker.h"
#include "core/utils/cancel_mark.h"

#include <QDir>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>

class QThread;

namespace ZolvaInstaller::Core::Utils {

// Saves a chosen part of one directory into a backup folder, puts it back
// on request and deletes the backup; each operation runs in the caller's
// thread or on a thread of its own with progress and cancellation.
//
// The content is a list of files and links relative to the directory (empty:
// the whole tree without hidden entries). Entries are cleaned first; absolute
// ones and ones that climb out of the directory are skipped. The record of
// what the backup holds lives in this object, so only the manager that
// created a backup can restore or delete it, or a manager made from the
// record it wrote down (SaveRecord, FromRecord). One operation at a time; a
// manager destroyed while an operation runs interrupts it and waits for it.
class BackupManager : public QObject {
    Q_OBJECT

public:
    BackupManager(const QString& directory, QList<QString> content);
    ~BackupManager() override;

    BackupManager(const BackupManager&) = delete;
    BackupManager& operator=(const BackupManager&) = delete;

    // An empty name puts the backup beside the directory, named after it
    // with "_backup" appended.
    ReturnCode CreateBackup(const QString& backupFolderName);
    void CreateBackupAsync(const QString& backupFolderName);
    // Copies the backup back into the directory, then deletes the backup.
    ReturnCode Restore();
    void RestoreAsync();
    ReturnCode RemoveBackup();
    void RemoveBackupAsync();

    // Writes down what the created backup holds and where it belongs (the
    // file is replaced as a whole), so that a manager made from it by
    // FromRecord, also in a later process, can restore or remove it.
    ReturnCode SaveRecord(const QString& recordFile) const;
    // The manager of the backup that a record of SaveRecord describes; null
    // when the record cannot be read or is malformed.
    static std::unique_ptr<BackupManager> FromRecord(const QString& recordFile);

    // The saved link paths (in name order), then the selected files.
    QList<QString> GetBackupFileList() const;
    // Bytes that a creation would copy (0 when the selection fails).
    qint64 EstimateCreateBackupTask();
    // Bytes of the backed-up files as they are in the backup folder.
    qint64 EstimateRemoveBackupTask() const;
    // A restore copies every file back and then deletes it: twice the above.
    qint64 EstimateRestoreTask() const;

public slots:
    // Interrupts the running asynchronous operation; safe from any thread.
    void Cancel();

signals:
    void ProgressChanged(QString currentEntry, Core::Utils::OperationType operation, qlonglong size);
    void AsyncOperationCompleted(Core::ReturnCode status);
    // Declared for listeners; never emitted.
    void Interrupted();

private:
    QString makeBackupDirName(const QString& name) const;
    ReturnCode prepareCreation(const QString& backupFolderName, QList<QString>& folders);
    ReturnCode fetchContent(QList<QString>& selected, QList<QString>& folders, QMap<QString, QString>& foundLinks,
                            const QList<QString>& entries) const;
    void startAsync(QList<QString> files, QList<QString> folders, ReturnCode (BackupWorker::*operation)());

    const QList<QString> content;
    QDir directory;
    QDir backupFolder;
    // Shared with every asynchronous worker; cleared when one starts.
    CancelMark workerInterrupted;
    std::atomic<bool> asyncStarted{false};
    QPointer<QThread> workerThread;
    QList<QString> backedUpFiles;
    QList<QString> createdFolders;
    QMap<QString, QString> links;
    QList<QString> selectedFiles;
    // The folders the creations made room for, relative; a restore brings
    // them back too, empty ones included.
    QList<QString> savedFolders;
};

}  // namespace ZolvaInstaller::Core::Utils
