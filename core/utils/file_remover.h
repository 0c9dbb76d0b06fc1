#pragma once

#include "core/core_enums.h"
#include "core/utils/cancel_mark.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>

class QThread;

namespace ZolvaInstaller::Core::IO {
class FolderHandle;
struct FolderEntry;
} // namespace ZolvaInstaller::Core::IO

namespace ZolvaInstaller::Core::Utils {

// Deletes one root path (a file, a link or a whole folder tree) or a list of
// files given relative to that root, in the calling thread or on a thread of
// its own. Files that still exist after a failed deletion are collected as
// blocked files; the end is reported by Completed.
//
// Links are deleted, never followed: the tree is walked through open folder
// descriptors, and a sub-folder that is swapped for a link or another folder
// during the walk is reported as blocked, never entered. A relative entry that climbs out of the
// root through ".." is refused; absolute entries are used as they are.
class FileRemover : public QObject {
    Q_OBJECT

public:
    FileRemover(QString root, QList<QString> entries, bool continueOnError);
    ~FileRemover() override;

    FileRemover(const FileRemover&) = delete;
    FileRemover& operator=(const FileRemover&) = delete;

    // Runs in the calling thread and emits Completed before it returns.
    void Execute();
    // Starts a run on a new thread and returns at once; Completed arrives
    // later through this object's thread's event loop.
    void ExecuteAsync();
    // Asks the running removal to stop; callable from any thread.
    void Cancel();
    // The blocked files of the last synchronous run, in the order met.
    QList<QString> GetBlockedFiles() const;

signals:
    // Success: all done; Error: something failed; Cancel: the run was canceled.
    void Completed(Core::ReturnCode code);

private:
    void Run();
    // Both go through the open parent folder; a folder is entered only when
    // it is still the one listed.
    bool RemoveFile(const IO::FolderHandle& folder, const QByteArray& name);
    bool RemoveDir(const IO::FolderHandle& parent, const IO::FolderEntry& entry);
    bool RemoveFiles();

    const bool continueOnError;
    const QList<QString> entries;
    CancelMark canceled;
    // The mark of the copy that performs an asynchronous run. It is shared
    // with the copy, so setting it after the copy is gone does no harm.
    CancelMark workerCanceled;
    std::atomic<bool> hasWorker{false};
    QPointer<QThread> workerThread;
    const QString root;
    QList<QString> blockedFiles;
};

}  // namespace ZolvaInstaller::Core::Utils
