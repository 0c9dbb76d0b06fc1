#pragma once

#include "core/core_enums.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>

namespace ZolvaInstaller::Core::Archive {

// An archive object: extracts an archive file into a folder (all entries,
// chosen entries, or entries mapped to target paths), decompresses a
// compressed buffer into memory or into one file, lists an archive, sums its
// uncompressed size and undoes an extraction.
//
// Synchronous operations return when the work is done; the result is then
// read with GetStatus, GetErrorMessage, GetFilesList and GetMemoryContent.
// The "Async" forms run the same work on a worker thread, emit
// ProgressChanged per written entry and Completed once at the end, and stop
// between entries after Interrupt(). One operation runs at a time: starting
// another first waits for the running one.
// What an extraction wrote into one regular file: its size and the SHA-256
// of its data (lower-case hex), taken while the data was written.
struct WrittenFileDigest {
    qint64 size = 0;
    QString sha256;
};

// A regular file among an archive's entries: its name as the archive gives
// it and the size its header claims.
struct ArchiveFileSize {
    QString name;
    qint64 size = 0;
};

class IArchive : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void ExtractAsync(const QString& archivePath, const QString& destination) = 0;
    virtual void ExtractFilesAsync(const QList<QString>& names, const QString& archivePath,
                                   const QString& destination) = 0;
    virtual void ExtractFileAsync(const QString& name, const QString& archivePath, const QString& destination) = 0;
    virtual void ExtractFilesWithMappingAsync(const QMap<QString, QString>& mapping, const QString& archivePath) = 0;
    virtual void ExtractToMemoryAsync(const QByteArray& data) = 0;
    virtual void ExtractToFSAsync(const QByteArray& data, const QString& destinationFile) = 0;
    virtual void ReadContentAsync(const QString& archivePath) = 0;

    virtual void Extract(const QString& archivePath, const QString& destination) = 0;
    virtual void ExtractFiles(const QList<QString>& names, const QString& archivePath, const QString& destination) = 0;
    virtual void ExtractFile(const QString& name, const QString& archivePath, const QString& destination) = 0;
    virtual void ExtractFilesWithMapping(const QMap<QString, QString>& mapping, const QString& archivePath) = 0;
    virtual void ExtractToMemory(const QByteArray& data) = 0;
    virtual void ExtractToFS(const QByteArray& data, const QString& destinationFile) = 0;
    virtual void ReadContent(const QString& archivePath) = 0;

    // The most bytes a memory extraction (to memory or to one file) may
    // decompress; a stream that holds more fails with an error instead of
    // exhausting memory. Applies from the next operation on.
    static constexpr qint64 defaultMemoryContentLimit = qint64(256) << 20;
    virtual void SetMemoryContentLimit(qint64 bytes) = 0;
    // Called, in the thread that extracts, with the name of each entry that
    // the next extractions to disk are about to write, after the entry's own
    // checks and before anything of it is written. When it returns false the
    // extraction stops there: what it created is removed and the status is
    // Cancel. What it throws ends the extraction like a failed write. An
    // empty function (the default) is never called.
    virtual void SetBeforeWrite(std::function<bool(const QString& name)> hook) = 0;
    // Where the next extractions to disk write each entry: called, in the
    // thread that extracts and right after the before-write function, with
    // the entry's target (clean and absolute, as GetFilesList names it), it
    // gives the descriptor of the open folder that holds that target; the
    // descriptor stays open until the extraction ends. The entry is then
    // made by its last name in that folder, and a hard link from its source
    // in the folder given for the source: a folder on the way that another
    // user moves or replaces by a link meanwhile never leads a write
    // elsewhere. -1 (errno set) stops the extraction like a failed write.
    // An empty function (the default): entries are written by their paths.
    virtual void SetFolderSource(std::function<int(const QString& target)> source) = 0;

    // Removes the files, links and folders that the last extraction created
    // (folders only once they are empty). A file that existed before and was
    // overwritten is not put back: it keeps the archive's content. Whoever
    // must be able to undo that keeps a backup of the files it replaces.
    virtual void Rollback() = 0;

    virtual QList<QString> GetFilesList() const = 0;
    // The regular files the last extraction to disk wrote, by the path in
    // GetFilesList; a file whose digest could not be taken is left out.
    virtual QHash<QString, WrittenFileDigest> GetWrittenFileDigests() const = 0;
    virtual QByteArray GetMemoryContent() const = 0;
    virtual ReturnCode GetStatus() const = 0;
    virtual QString GetErrorMessage() const = 0;
    // Sum of the entries' sizes; throws CoreException for an archive that
    // cannot be read to its end, and for sizes whose sum does not fit (or
    // that are negative), as hostile headers can claim.
    virtual qint64 GetUncompressedSize(const QString& archivePath) = 0;
    // The regular files among the entries (not folders, links or hard
    // links), in archive order, read from the headers alone; throws
    // CoreException for an archive that cannot be read to its end and for a
    // negative size. A `stop` that answers true ends the reading with a
    // CoreException: it is asked at each entry and, while a gzip file is
    // inflated, at each block.
    virtual QList<ArchiveFileSize> GetFileSizes(const QString& archivePath,
                                                const std::function<bool()>& stop = {}) = 0;

signals:
    void ProgressChanged(const QString& currentEntry, unsigned int size);
    void Completed(ZolvaInstaller::Core::ReturnCode status, const QString& errorMessage);

public slots:
    virtual void Interrupt() = 0;
};

}  // namespace ZolvaInstaller::Core::Archive
