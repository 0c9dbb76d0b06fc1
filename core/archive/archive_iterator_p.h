#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

struct archive;
struct archive_entry;

namespace ZolvaInstaller::Core::Archive {

class GunzipFeed;

// Walks the entries of an archive with one libarchive read handle. The handle
// is closed and freed with the iterator, also when a constructor throws.
class ArchiveIterator {
public:
    // Bytes handed to libarchive per read of an archive file. Large reads
    // keep the system-call count low on big archives; the size changes
    // nothing else.
    static constexpr int blockSize = 128 * 1024;

    ArchiveIterator(const ArchiveIterator&) = delete;
    ArchiveIterator& operator=(const ArchiveIterator&) = delete;
    virtual ~ArchiveIterator();

    // Reads the next header: false at the end of the archive. A header that
    // cannot be read (a damaged or truncated archive) throws CoreException
    // with libarchive's reason, so no loop reads on past it or sees the
    // previous entry again. A warning still gives the entry. An entry whose
    // name (or hard-link target) holds a control character or is not UTF-8
    // throws CoreException naming it, in every pass over the archive.
    virtual bool Next();
    virtual QString GetPathName() const;
    // The file-type bits of the entry (AE_IFREG, AE_IFDIR, AE_IFLNK, ...).
    virtual unsigned int GetFileType() const;
    virtual archive_entry* GetEntry() const;
    virtual archive* GetArchivePtr() const;
    virtual qint64 GetSize() const;
    virtual QString GetSymlink() const;

protected:
    // Creates the read handle with every compression filter enabled.
    ArchiveIterator();

    archive_entry* entry = nullptr;
    std::unique_ptr<archive, std::function<void(archive*)>> handle;
    int lastResult = 0;

private:
    void RefuseUnsafeNames() const;
};

// An archive file of any format and compression that libarchive reads. A
// gzip file is inflated on a thread of its own (GunzipFeed) while this one
// reads its entries.
// A `stop` that answers true ends the inflation of a gzip file at its next
// block: Next (or the constructor) throws CoreException saying the reading
// is called off, whatever libarchive makes of the missing bytes.
class FileArchiveIterator : public ArchiveIterator {
public:
    explicit FileArchiveIterator(const QString& path, std::function<bool()> stop = {});
    ~FileArchiveIterator() override;

    bool Next() override;

    // What libarchive reads a gzip file from.
    struct Feed {
        std::unique_ptr<GunzipFeed> gunzip;
        std::function<bool()> stop;
        bool stopped = false; // the stop answered true
    };

private:
    Feed feed;
};

// One compressed stream held in memory, read as a single entry whose data is
// the decompressed stream. The bytes are not copied: they must outlive the
// iterator.
class MemoryArchiveIterator : public ArchiveIterator {
public:
    explicit MemoryArchiveIterator(const QByteArray& bytes);
};

}  // namespace ZolvaInstaller::Core::Archive
