#pragma once

#include "core/core_enums.h"
#include "core/io/folder_handle.h"
#include "core/utils/cancel_mark.h"

#include <QDir>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>

namespace ZolvaInstaller::Core::Utils {

// The kind of change a backup job makes on disk.
enum class OperationType { CopyFile = 0, CopyLink = 1, DeleteFile = 2, CreateFolder = 3, DeleteEmptyFolder = 4 };

// Carries out one operation of the backup manager: creating a backup
// (folders, files, then links copied from the source folder into the backup
// folder), restoring it (folders, files and links copied back, then the
// backup deleted) or deleting it. It logs every change it makes, keeps a running
// progress count (bytes plus one per file or link) and stops when
// interrupted; a creation that fails or is interrupted is undone.
//
// Every copy replaces its destination in one step, so a file or link that
// cannot be copied leaves what was at its place untouched. A restore
// recreates the directory and any folder of it that was removed since.
//
// Every folder is entered through the open folder above it, never through a
// link: a folder swapped for a link between a backup and its restore makes
// the restore fail instead of writing where the link points.
//
// The backed-up files, created folders and links belong to the manager and
// are updated in place: together they describe what the backup holds.
class BackupWorker : public QObject {
    Q_OBJECT

public:
    struct Behavior {
        bool reportProgress;
        bool reportCompletion;
        bool interruptible;
    };

    // `signalsOn` switches both ProgressChanged and Completed. `interrupted`
    // is the mark that Interrupt sets; an owner may keep a copy of it.
    BackupWorker(const QDir& sourceFolder, QDir backupFolder, QList<QString> files, QList<QString> folders,
                 QMap<QString, QString>& links, QList<QString>& backedUpFiles, QList<QString>& createdFolders,
                 bool signalsOn, CancelMark interrupted = CancelMark());

    // Asks the running operation to stop; callable from any thread.
    void Interrupt();
    Behavior overrideBehavior(Behavior behavior);
    void resetProgress();

public slots:
    ReturnCode CreateBackup();
    ReturnCode Restore();
    ReturnCode RemoveBackup();

signals:
    // `size` is this worker's running total, `currentEntry` a relative path.
    void ProgressChanged(QString currentEntry, Core::Utils::OperationType operation, qlonglong size);
    void Completed(Core::ReturnCode status);

private:
    ReturnCode copy(const QDir& from, const QDir& to, bool creating);
    // The folder `relativePath` below `base`, made where missing (each made
    // folder recorded when `record`); never reached through a link.
    IO::FolderHandle makeSubpath(const IO::FolderHandle& base, const QString& relativePath, bool record);
    // The backup folder, made (and recorded) when missing and `create`.
    IO::FolderHandle openBackupFolder(const QDir& folder, bool create);
    // Opens `folder`, creating it and the missing folders above it (not recorded).
    IO::FolderHandle makeMissingFolders(const QDir& folder);
    bool isInterrupted();
    // Drops the links that are not in the backup folder: a creation that
    // stops early never copied them, so they are no part of the backup.
    void forgetUncopiedLinks();
    void undoFailedCreation();
    ReturnCode undoInterruptedCreation();
    ReturnCode stopRemoval(const QList<QString>& failedFiles, const QList<QString>& failedFolders);
    void adjustProgress(const QString& entry, OperationType operation, qint64 amount);
    ReturnCode error(const QString& text);
    ReturnCode interruption(const QString& text);
    static void logOperation(const QString& path, OperationType operation);

    const QDir sourceFolder;
    const QDir backupFolder;
    const QList<QString> files;
    const QList<QString> folders;
    Behavior behavior;
    CancelMark interrupted;
    qint64 progressTotal = 0;
    QMutex progressLock;
    int countingDown = 0;
    QList<QString>& backedUpFiles;
    QList<QString>& createdFolders;
    QMap<QString, QString>& links;
};

}  // namespace ZolvaInstaller::Core::Utils

Q_DECLARE_METATYPE(ZolvaInstaller::Core::Utils::OperationType)
