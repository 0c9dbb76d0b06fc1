/*
 * Declares the state that an archive operation shares between its caller and a worker thread. Most
 * operations come in pairs, one that runs on the worker and ends in a signal and one that runs on
 * the calling thread. Both forms use the same private work methods and result fields, so a handler
 * carries one operation at a time and its getters speak of the latest one.
 */
#pragma once

#include "core/archive/i_archive.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace ZolvaInstaller::Core::Archive {

class CreationRecord;

// The archive object on libarchive. Asynchronous operations run on one
// worker thread that the handler owns: a new operation waits for the one
// before it, and the destructor interrupts a running operation and waits for
// its end.
class ArchiveHandler final : public IArchive {
    Q_OBJECT

public:
    ArchiveHandler();
    ~ArchiveHandler() override;

    void ExtractAsync(const QString& archivePath, const QString& destination) override;
    void ExtractFilesAsync(const QList<QString>& names, const QString& archivePath,
                           const QString& destination) override;
    void ExtractFileAsync(const QString& name, const QString& archivePath, const QString& destination) override;
    void ExtractFilesWithMappingAsync(const QMap<QString, QString>& mapping, const QString& archivePath) override;
    void ExtractToMemoryAsync(const QByteArray& data) override;
    void ExtractToFSAsync(const QByteArray& data, const QString& destinationFile) override;
    void ReadContentAsync(const QString& archivePath) override;

    void Extract(const QString& archivePath, const QString& destination) override;
    void ExtractFiles(const QList<QString>& names, const QString& archivePath, const QString& destination) override;
    void ExtractFile(const QString& name, const QString& archivePath, const QString& destination) override;
    void ExtractFilesWithMapping(const QMap<QString, QString>& mapping, const QString& archivePath) override;
    void ExtractToMemory(const QByteArray& data) override;
    void ExtractToFS(const QByteArray& data, const QString& destinationFile) override;
    void ReadContent(const QString& archivePath) override;
    void SetMemoryContentLimit(qint64 bytes) override;
    void SetBeforeWrite(std::function<bool(const QString& name)> hook) override;
    void SetFolderSource(std::function<int(const QString& target)> source) override;

    void Rollback() override;

    QList<QString> GetFilesList() const override;
    QHash<QString, WrittenFileDigest> GetWrittenFileDigests() const override;
    QByteArray GetMemoryContent() const override;
    ReturnCode GetStatus() const override;
    QString GetErrorMessage() const override;
    qint64 GetUncompressedSize(const QString& archivePath) override;
    QList<ArchiveFileSize> GetFileSizes(const QString& archivePath, const std::function<bool()>& stop = {}) override;

public slots:
    void Interrupt() override;

private:
    // `notify` is true on the worker: the method then watches the interrupt flag and emits
    // Completed at its end.
    void ExtractWithFilter(QMap<QString, QString> filter, const QString& archivePath, const QString& destination,
                           bool notify);
    void ExtractFromMem(const QByteArray& data, const QString& destinationFile, bool notify);
    void List(const QString& archivePath, bool notify);
    // Returns the destination with a closing slash, or an empty string after setting the failure.
    QString createDestinationDirectory(const QString& destination, CreationRecord& record);
    void WriteMemoryContent(const QString& destinationFile);

    // Ends a finished or failed extraction: publishes what it wrote and
    // created.
    void Publish(const QList<QString>& written, const CreationRecord& record);
    // Deletes the paths in createdPaths and empties the file results with them; status and message
    // stay.
    void RemoveCreated();

    // Waits for a running worker, then resets the results.
    void BeginOperation();
    // Call after BeginOperation: a worker still running here would be detached and no longer
    // waited for.
    void RunOnWorker(std::function<void()> job);
    // Does nothing when called on the worker, which cannot join itself.
    void WaitForWorker();

    bool isInterrupted() const;
    void ResetInterrupt();
    void ProgressNotify(const QString& entry, unsigned int bytes);
    void SetMemoryContent(std::string content);
    void SetFilesList(const QList<QString>& list);
    void SetFailure(const QString& message);
    void clear();

    // Atomic because the worker sets it while callers may read it without a lock.
    std::atomic<ReturnCode> status{ReturnCode::Success};
    QString errorMessage;
    QByteArray memoryContent;
    QList<QString> filesList;
    QHash<QString, WrittenFileDigest> writtenDigests; // of the files in filesList
    QList<QString> createdPaths; // what the last operation created, for Rollback
    std::atomic<qint64> memoryContentLimit{defaultMemoryContentLimit};
    // No lock guards this hook or folderSource; set them while no operation runs.
    std::function<bool(const QString& name)> beforeWrite;
    std::function<int(const QString& target)> folderSource;
    // Guarded by interruptLock and lowered at the start of each operation.
    bool interrupted = false;

    mutable std::mutex progressLock;
    mutable std::mutex interruptLock;
    mutable std::mutex contentLock;
    // Covers filesList, writtenDigests and createdPaths, which belong together.
    mutable std::mutex listLock;
    mutable std::mutex messageLock;

    // Has to be joined or detached before the handler goes, since destroying a joinable
    // std::thread ends the program.
    std::thread worker;
};

}  // namespace ZolvaInstaller::Core::Archive
