/*
 * Unpacks archives to disk or memory and lists their entries, on the caller's thread or on one
 * worker thread. Every such operation first passes BeginOperation, which waits for the previous
 * worker and resets the results, and then runs ExtractWithFilter, ExtractFromMem or List. Their
 * notify flag is true on the worker: only then is Interrupt obeyed and Completed emitted. Results
 * go into mutex-guarded fields that the getters copy, and the list of created paths lets a failed,
 * cancelled or later rolled-back extraction be removed from disk.
 */
#include "core/archive/archive_handler_p.h"

#include "core/archive/archive_iterator_p.h"
#include "core/archive/archive_paths_p.h"
#include "core/archive/archive_reading_p.h"
#include "core/archive/creation_record_p.h"
#include "core/archive/disk_extraction_p.h"
#include "core/io/file_operations.h"
#include "core/log/log.h"

#include <QDir>
#include <QSaveFile>

#include <archive_entry.h>

#include <algorithm>
#include <exception>

namespace ZolvaInstaller::Core::Archive {

namespace {

// Each requested name mapped to an empty target: derived from the destination.
QMap<QString, QString> FilterOf(const QList<QString>& names)
{
    // Duplicate names collapse into one key: a, b, a gives two entries. No names give an empty
    // filter.
    QMap<QString, QString> filter;
    for (const QString& name : names) {
        filter.insert(name, QString());
    }
    return filter;
}

}  // namespace

ArchiveHandler::ArchiveHandler() = default;

ArchiveHandler::~ArchiveHandler()
{
    // Interrupt comes first, as the wait alone would sit through the whole operation. A worker
    // that destroys its own handler cannot join itself, and destroying a std::thread that is still
    // joinable ends the program, hence the detach.
    Interrupt();
    WaitForWorker();
    if (worker.joinable()) {
        worker.detach();  // deleted by its own worker from a Completed receiver: it ends right after
    }
}

// --- Entry points -----------------------------------------------------------

void ArchiveHandler::ExtractAsync(const QString& archivePath, const QString& destination)
{
    ExtractFilesAsync({}, archivePath, destination);
}

void ArchiveHandler::ExtractFilesAsync(const QList<QString>& names, const QString& archivePath,
                                       const QString& destination)
{
    Log::LogDebug("ExtractFilesAsync: started for {} ", archivePath);
    BeginOperation();
    // The lambda holds copies of the arguments, because the caller's references may be gone before
    // the worker reads them.
    RunOnWorker([this, filter = FilterOf(names), archivePath, destination] {
        ExtractWithFilter(filter, archivePath, destination, true);
    });
}

void ArchiveHandler::ExtractFileAsync(const QString& name, const QString& archivePath, const QString& destination)
{
    ExtractFilesAsync({name}, archivePath, destination);
}

void ArchiveHandler::ExtractFilesWithMappingAsync(const QMap<QString, QString>& mapping, const QString& archivePath)
{
    Log::LogDebug("ExtractFilesWithMappingAsync: started for {} ", archivePath);
    BeginOperation();
    RunOnWorker([this, mapping, archivePath] { ExtractWithFilter(mapping, archivePath, QString(), true); });
}

void ArchiveHandler::ExtractToMemoryAsync(const QByteArray& data)
{
    Log::LogDebug("ExtractToMemoryAsync: started");
    BeginOperation();
    RunOnWorker([this, data] { ExtractFromMem(data, QString(), true); });
}

void ArchiveHandler::ExtractToFSAsync(const QByteArray& data, const QString& destinationFile)
{
    Log::LogDebug("ExtractToFSAsync: started");
    BeginOperation();
    RunOnWorker([this, data, destinationFile] { ExtractFromMem(data, destinationFile, true); });
}

void ArchiveHandler::ReadContentAsync(const QString& archivePath)
{
    Log::LogDebug("ReadContentAsync: started for {} ", archivePath);
    BeginOperation();
    RunOnWorker([this, archivePath] { List(archivePath, true); });
}

void ArchiveHandler::Extract(const QString& archivePath, const QString& destination)
{
    ExtractFiles({}, archivePath, destination);
}

void ArchiveHandler::ExtractFiles(const QList<QString>& names, const QString& archivePath, const QString& destination)
{
    Log::LogDebug("ExtractFiles: started for {} ", archivePath);
    BeginOperation();
    // With notify false no signal is sent, Interrupt has no effect, and an exception other than
    // CoreException reaches the caller.
    ExtractWithFilter(FilterOf(names), archivePath, destination, false);
}

void ArchiveHandler::ExtractFile(const QString& name, const QString& archivePath, const QString& destination)
{
    ExtractFiles({name}, archivePath, destination);
}

void ArchiveHandler::ExtractFilesWithMapping(const QMap<QString, QString>& mapping, const QString& archivePath)
{
    Log::LogDebug("ExtractFilesWithMapping: started for {} ", archivePath);
    BeginOperation();
    ExtractWithFilter(mapping, archivePath, QString(), false);
}

void ArchiveHandler::ExtractToMemory(const QByteArray& data)
{
    Log::LogDebug("ExtractToMemory: started");
    BeginOperation();
    ExtractFromMem(data, QString(), false);
}

void ArchiveHandler::ExtractToFS(const QByteArray& data, const QString& destinationFile)
{
    Log::LogDebug("ExtractToFS: started");
    BeginOperation();
    ExtractFromMem(data, destinationFile, false);
}

void ArchiveHandler::ReadContent(const QString& archivePath)
{
    Log::LogDebug("ReadContent: started for {} ", archivePath);
    BeginOperation();
    List(archivePath, false);
}

// Stored without a lock and read by ExtractWithFilter, possibly on the worker, so set it while no
// operation runs. The same holds for SetFolderSource.
void ArchiveHandler::SetBeforeWrite(std::function<bool(const QString& name)> hook)
{
    beforeWrite = std::move(hook);
}

void ArchiveHandler::SetFolderSource(std::function<int(const QString& target)> source)
{
    folderSource = std::move(source);
}

void ArchiveHandler::SetMemoryContentLimit(qint64 bytes)
{
    // A negative limit counts as 0: ExtractFromMem converts the value to an unsigned size, where
    // -5 would become a huge number.
    memoryContentLimit = std::max<qint64>(bytes, 0);
}

void ArchiveHandler::Rollback()
{
    // A running extraction is waited for, not interrupted, so its paths are published before they
    // are removed. A second Rollback finds the list empty.
    WaitForWorker();
    RemoveCreated();
}

// --- Results ----------------------------------------------------------------

QList<QString> ArchiveHandler::GetFilesList() const
{
    const std::lock_guard lock(listLock);
    return filesList;
}

QHash<QString, WrittenFileDigest> ArchiveHandler::GetWrittenFileDigests() const
{
    const std::lock_guard lock(listLock);
    return writtenDigests;
}

QByteArray ArchiveHandler::GetMemoryContent() const
{
    const std::lock_guard lock(contentLock);
    return memoryContent;
}

ReturnCode ArchiveHandler::GetStatus() const
{
    return status;
}

QString ArchiveHandler::GetErrorMessage() const
{
    const std::lock_guard lock(messageLock);
    return errorMessage;
}

// Works with an iterator of its own and touches no field of the handler, so it needs no
// BeginOperation; problems are thrown instead of showing in GetStatus.
qint64 ArchiveHandler::GetUncompressedSize(const QString& archivePath)
{
    FileArchiveIterator entries(archivePath);
    qint64 total = 0;
    while (entries.Next()) {
        const qint64 size = entries.GetSize();
        // With a total of 9223372036854775800, an entry of 7 bytes still fits in a qint64, while
        // one of 8 overflows and is refused.
        if (size < 0 || qAddOverflow(total, size, &total)) {
            throw CoreException(
                QString("The sizes that the entries of '%1' claim do not add up to a size: entry '%2' claims %3 bytes")
                    .arg(archivePath, entries.GetPathName(), QString::number(size)));
        }
    }
    return total;
}

QList<ArchiveFileSize> ArchiveHandler::GetFileSizes(const QString& archivePath, const std::function<bool()>& stop)
{
    // `stop` is asked in two places: by the iterator at each block of a gzip file, even inside a
    // large entry, and by the loop once per entry, whatever the compression.
    FileArchiveIterator entries(archivePath, stop);
    QList<ArchiveFileSize> files;
    while (entries.Next()) {
        if (stop && stop()) {
            throw CoreException(QString("The reading of '%1' is called off").arg(archivePath));
        }
        // A hard link can carry the regular-file type but stands for another entry's content, so
        // it needs its own test.
        if (entries.GetFileType() != AE_IFREG || archive_entry_hardlink(entries.GetEntry())) {
            continue;
        }
        const qint64 size = entries.GetSize();
        if (size < 0) {
            throw CoreException(QString("Entry '%2' of '%1' claims %3 bytes")
                                    .arg(archivePath, entries.GetPathName(), QString::number(size)));
        }
        files.append({entries.GetPathName(), size});
    }
    return files;
}

// Only raises a flag and returns at once; work on the worker looks at it between steps.
// BeginOperation lowers it, so an Interrupt sent before an operation starts does not stop that
// operation.
void ArchiveHandler::Interrupt()
{
    const std::lock_guard lock(interruptLock);
    interrupted = true;
}

// --- The work ---------------------------------------------------------------

void ArchiveHandler::ExtractWithFilter(QMap<QString, QString> filter, const QString& archivePath,
                                       const QString& destination, bool notify)
{
    // Collects what the destination setup and the pass create. Each way out below publishes it,
    // because RemoveCreated works only from the published list.
    CreationRecord record;
    QString base;
    if (!destination.isEmpty()) {
        base = createDestinationDirectory(destination, record);
        if (base.isEmpty()) {
            // mkpath may have made some parent folders before it failed; publishing the record
            // first lets RemoveCreated take them away.
            Publish({}, record);
            RemoveCreated();
            if (notify) {
                emit Completed(status, GetErrorMessage());
            }
            return;
        }
    }

    DiskExtraction pass(std::move(filter), base, record);
    pass.SetBeforeWrite(beforeWrite);
    pass.SetFolderSource(folderSource);
    const DiskExtraction::Notifier notifier{
        [this] { return isInterrupted(); },
        [this](const QString& target, unsigned int size) { ProgressNotify(target, size); },
    };
    try {
        // Without a notifier the pass gets no access to the interrupt flag and no way to report
        // progress.
        pass.Run(archivePath, notify ? &notifier : nullptr);
        Publish(pass.Written(), record);
        {
            const std::lock_guard lock(listLock);
            // Has to follow Publish, which clears the digests.
            writtenDigests = pass.Digests();
        }
        // The interruption is looked at first: a pass that ended early may not have reached all
        // requested names, which would otherwise turn a cancel into an Error.
        if ((notify && isInterrupted()) || pass.Stopped()) {
            status = ReturnCode::Cancel;
            RemoveCreated();
        } else if (!pass.FoundAllRequested()) {
            Log::LogError("extractWithFilter: failed to extract files, requested by filter.");
            status = ReturnCode::Error;
            RemoveCreated();
        }
    } catch (const CoreException& e) {
        SetFailure(e.GetReason());
        Log::LogError("extractWithFilter: exception caught: {}. Please check that destination directory has "
                      "appropriate permissions and quota limit is not reached for the user.",
                      e.GetReason());
        Publish(pass.Written(), record);
        RemoveCreated();
    } catch (...) {
        Publish(pass.Written(), record);  // so that the caller can still roll back
        throw;
    }
    Log::LogDebug("extractWithFilter: finished for '{}'.", archivePath);
    if (notify) {
        emit Completed(status, GetErrorMessage());
    }
}

QString ArchiveHandler::createDestinationDirectory(const QString& destination, CreationRecord& record)
{
    QString prepared = destination;
    // /tmp/out becomes /tmp/out/, while /tmp/out/ stays as it is. The result is never empty, which
    // leaves the empty string free to mean failure.
    if (!prepared.endsWith('/') && !prepared.endsWith('\\')) {
        prepared += '/';
    }
    // The record hears of the path before mkpath runs and of the outcome after it, since
    // afterwards a new folder looks like an old one.
    record.Expect(WithoutLinksAbove(prepared));
    const bool created = QDir().mkpath(prepared);
    record.Settle(created);
    if (!created) {
        SetFailure(QString("cannot create destination directory %1").arg(prepared));
        Log::LogError("createDestinationDirectory: {} ", GetErrorMessage());
        return QString();
    }
    return prepared;
}

void ArchiveHandler::ExtractFromMem(const QByteArray& data, const QString& destinationFile, bool notify)
{
    try {
        MemoryArchiveIterator stream(data);
        std::string content;
        const auto limit = static_cast<std::size_t>(qint64(memoryContentLimit));
        while (stream.Next()) {
            if (notify && isInterrupted()) {
                break;
            }
            // The limit covers all entries together: with a limit of 100 and 60 bytes decoded, the
            // next entry gets room for 40. This counts on decodeEntry returning no more than its
            // room, as the unsigned subtraction would otherwise wrap.
            content.append(decodeEntry(stream.GetArchivePtr(), limit - content.size()));
        }
        if (notify && isInterrupted()) {
            status = ReturnCode::Cancel;
        } else {
            // Stored only once the whole stream is decoded, so a cancelled or damaged stream
            // leaves the content empty.
            SetMemoryContent(std::move(content));
            if (!destinationFile.isEmpty()) {
                WriteMemoryContent(destinationFile);
            }
        }
    } catch (const CoreException& e) {
        SetFailure(e.GetReason());
        Log::LogError("extractFromMem: exception caught: {} ", e.GetReason());
        RemoveCreated();
    }
    Log::LogDebug("extractFromMem: finished");
    if (notify) {
        emit Completed(status, GetErrorMessage());
    }
}

void ArchiveHandler::WriteMemoryContent(const QString& destinationFile)
{
    const QByteArray content = GetMemoryContent();
    CreationRecord record;
    record.Expect(WithoutLinksAbove(destinationFile));
    // The file is replaced only once it is completely written, so a failed
    // write leaves the one that was there.
    QSaveFile file(destinationFile);
    file.setDirectWriteFallback(true);
    // The chain stops at the first failure: if write takes fewer bytes than content.size(),
    // commit, which puts the new file in place, is not reached.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit();
    record.Settle(written);
    if (!written) {
        SetFailure("extractFromMem: cannot write uncompressed data to file");
        return;
    }
    Publish({destinationFile}, record);
}

void ArchiveHandler::List(const QString& archivePath, bool notify)
{
    try {
        FileArchiveIterator entries(archivePath);
        QList<QString> names;
        while (entries.Next()) {
            if (notify && isInterrupted()) {
                break;
            }
            names.append(entries.GetPathName());
        }
        if (notify && isInterrupted()) {
            status = ReturnCode::Cancel;
        } else {
            // A partial list is not stored: after a cancel or an unreadable header the list stays
            // as empty as BeginOperation left it.
            SetFilesList(names);
        }
    } catch (const CoreException& e) {
        SetFailure(e.GetReason());
        Log::LogError("list: exception caught: {} ", e.GetReason());
    }
    Log::LogDebug("List: finished for '{}'.", archivePath);
    if (notify) {
        emit Completed(status, GetErrorMessage());
    }
}

void ArchiveHandler::Publish(const QList<QString>& written, const CreationRecord& record)
{
    // One lock spans all three changes, so a reader never sees the new list with the digests of
    // the old one.
    const std::lock_guard lock(listLock);
    filesList = written;
    writtenDigests.clear();
    createdPaths = record.Created();
}

void ArchiveHandler::RemoveCreated()
{
    Log::LogDebug("Rollback started");
    QList<QString> created;
    {
        // The paths are moved out under the lock and deleted after its release, so the getters do
        // not wait for the disk.
        const std::lock_guard lock(listLock);
        created.swap(createdPaths);
        filesList.clear();
        writtenDigests.clear();
    }
    // Files and links first, then the folders that are empty, deepest first.
    IO::RemoveFSEntries(created);
    Log::LogDebug("Rollback finished");
}

// --- Worker and state -------------------------------------------------------

void ArchiveHandler::BeginOperation()
{
    // The wait has to come first, or late results of the old worker would land in the new
    // operation.
    WaitForWorker();
    clear();
}

void ArchiveHandler::RunOnWorker(std::function<void()> job)
{
    if (worker.joinable()) {
        // Only the previous worker itself gets here without having been
        // waited for: it is inside its Completed signal and ends right after.
        worker.detach();
    }
    worker = std::thread([this, job = std::move(job)] {
        // An exception that leaves a thread function ends the program, so it becomes an Error
        // result here. A job emits Completed as its last step; one that threw earlier has not done
        // so, and the signal is sent here instead.
        try {
            job();
        } catch (const std::exception& e) {
            SetFailure(QString("archive operation failed: %1").arg(QString::fromLocal8Bit(e.what())));
            Log::LogError("{}", GetErrorMessage());
            RemoveCreated();
            emit Completed(status, GetErrorMessage());
        }
    });
}

void ArchiveHandler::WaitForWorker()
{
    // Joining the current thread would throw, so on the worker itself, as in a directly connected
    // Completed receiver, this returns at once.
    if (worker.joinable() && worker.get_id() != std::this_thread::get_id()) {
        worker.join();
    }
}

bool ArchiveHandler::isInterrupted() const
{
    const std::lock_guard lock(interruptLock);
    return interrupted;
}

void ArchiveHandler::ResetInterrupt()
{
    const std::lock_guard lock(interruptLock);
    interrupted = false;
}

void ArchiveHandler::ProgressNotify(const QString& entry, unsigned int bytes)
{
    // The lock is held through the emit, so a directly connected receiver runs with progressLock
    // taken.
    const std::lock_guard lock(progressLock);
    emit ProgressChanged(entry, bytes);
}

void ArchiveHandler::SetMemoryContent(std::string content)
{
    const QByteArray bytes = QByteArray::fromStdString(content);
    const std::lock_guard lock(contentLock);
    memoryContent = bytes;
}

void ArchiveHandler::SetFilesList(const QList<QString>& list)
{
    const std::lock_guard lock(listLock);
    filesList = list;
    writtenDigests.clear();
}

void ArchiveHandler::SetFailure(const QString& message)
{
    status = ReturnCode::Error;
    const std::lock_guard lock(messageLock);
    errorMessage = message;
}

// Takes the locks one after another, never two at once, so no lock order has to be kept. Call it
// only when the previous operation has finished its work.
void ArchiveHandler::clear()
{
    status = ReturnCode::Success;
    {
        const std::lock_guard lock(messageLock);
        errorMessage.clear();
    }
    {
        const std::lock_guard lock(contentLock);
        memoryContent.clear();
    }
    {
        const std::lock_guard lock(listLock);
        filesList.clear();
        writtenDigests.clear();
        createdPaths.clear();
    }
    ResetInterrupt();
}

}  // namespace ZolvaInstaller::Core::Archive
