/*
 * Reads archive entries one by one through libarchive and reports its failures as CoreException.
 * The base constructor creates the handle and enables the compression filters, then a derived
 * constructor enables the formats and opens the source; only after that can Next run. The getters
 * describe the entry that the last Next reached. For a gzip file libarchive pulls its input
 * through ReadFeed from a GunzipFeed, and a stop request travels back the same way, as a failed
 * read.
 */
#include "core/archive/archive_iterator_p.h"

#include "core/archive/archive_reading_p.h"
#include "core/archive/gunzip_feed_p.h"
#include "core/core_exception.h"
#include "core/utils/name_checks.h"

#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace ZolvaInstaller::Core::Archive {

namespace {

QString Utf8OrEmpty(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

void CloseAndFree(archive* handle)
{
    archive_read_close(handle);
    archive_read_free(handle);
}

constexpr const char* calledOff = "the reading is called off";

// libarchive calls this whenever it needs more input. A size of 0 passes through as the end of the
// data; a negative one becomes a fatal error with the feed's own text.
la_ssize_t ReadFeed(archive* handle, void* source, const void** block)
{
    FileArchiveIterator::Feed& feed = *static_cast<FileArchiveIterator::Feed*>(source);
    // Once stopped, the feed stays stopped: `stop` is not asked again and each later read fails
    // too.
    if (feed.stopped || (feed.stop && feed.stop())) {
        feed.stopped = true;
        archive_set_error(handle, ECANCELED, "%s", calledOff);
        return ARCHIVE_FATAL;
    }
    GunzipFeed& gunzip = *feed.gunzip;
    const ssize_t size = gunzip.Next(block);
    if (size < 0) {
        archive_set_error(handle, -1, "%s", gunzip.Error().c_str());
        return ARCHIVE_FATAL;
    }
    return la_ssize_t(size);
}

}  // namespace

ArchiveIterator::ArchiveIterator() : handle(archive_read_new(), CloseAndFree)
{
    if (!handle) {
        throw CoreException("archive_read_new failed");
    }
    verifyReturn(archive_read_support_filter_all(handle.get()), ARCHIVE_OK, "extract::archive_read_support_filter_all",
                 nullptr);
}

ArchiveIterator::~ArchiveIterator() = default;

bool ArchiveIterator::Next()
{
    if (lastResult == ARCHIVE_EOF) {
        return false;  // libarchive refuses to read on after the end
    }
    lastResult = archive_read_next_header(handle.get(), &entry);
    if (lastResult == ARCHIVE_EOF) {
        // The entry belongs to the handle and describes nothing past the end; null makes the
        // getters return empty values.
        entry = nullptr;
        return false;
    }
    if (lastResult != ARCHIVE_OK && lastResult != ARCHIVE_WARN) {
        entry = nullptr;
        verifyReturn(lastResult, ARCHIVE_OK, "extract::archive_read_next_header", archive_error_string(handle.get()));
    }
    RefuseUnsafeNames();
    return true;
}

void ArchiveIterator::RefuseUnsafeNames() const
{
    // Names are kept one a line and compared as UTF-8: a line break would
    // split one name into two, and bytes that are not UTF-8 would become
    // another name (two of them one file) on the way to disk.
    for (const char* raw : {archive_entry_pathname(entry), archive_entry_hardlink(entry)}) {
        // An entry that is not a hard link has no link target to check.
        if (raw == nullptr) {
            continue;
        }
        const QByteArray name(raw);
        if (Utils::HasControlCharacters(name)) {
            throw CoreException(QString("The archive is malformed: the name of its entry '%1' holds a control "
                                        "character")
                                    .arg(Utils::ShownName(name)));
        }
        if (!Utils::IsUtf8(name)) {
            throw CoreException(
                QString("The name of the archive entry '%1' is not valid UTF-8").arg(Utils::ShownName(name)));
        }
    }
}

QString ArchiveIterator::GetPathName() const
{
    return entry ? Utf8OrEmpty(archive_entry_pathname(entry)) : QString();
}

unsigned int ArchiveIterator::GetFileType() const
{
    return entry ? static_cast<unsigned int>(archive_entry_filetype(entry)) : 0u;
}

archive_entry* ArchiveIterator::GetEntry() const
{
    return entry;
}

archive* ArchiveIterator::GetArchivePtr() const
{
    return handle.get();
}

// An entry whose header gives no size reads as 0, just like an empty file.
qint64 ArchiveIterator::GetSize() const
{
    return entry ? static_cast<qint64>(archive_entry_size(entry)) : 0;
}

QString ArchiveIterator::GetSymlink() const
{
    return entry ? Utf8OrEmpty(archive_entry_symlink(entry)) : QString();
}

FileArchiveIterator::FileArchiveIterator(const QString& path, std::function<bool()> stop)
{
    feed.stop = std::move(stop);
    // libarchive accepts format settings only before the archive is opened.
    verifyReturn(archive_read_support_format_all(handle.get()), ARCHIVE_OK, "extract::archive_read_support_format_all",
                 nullptr);
    const QByteArray name = path.toUtf8();
    // Only a regular file: opening a FIFO would wait for its writer, and
    // its bytes could not be read twice.
    struct stat status;
    const bool regular = ::stat(name.constData(), &status) == 0 && S_ISREG(status.st_mode);
    // The name may stand for another file since the stat, so the opened file is tested again with
    // fstat. O_NONBLOCK keeps the open from waiting if it is a FIFO by now.
    const int descriptor = regular ? ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK) : -1;
    struct stat openedStatus;
    if (descriptor >= 0 && ::fstat(descriptor, &openedStatus) == 0 && S_ISREG(openedStatus.st_mode) &&
        GunzipFeed::IsGzip(descriptor)) {
        // From here on the descriptor is left to the feed; only the fallback path closes it in
        // this constructor.
        feed.gunzip = std::make_unique<GunzipFeed>(descriptor);
        const int opened = archive_read_open(handle.get(), &feed, nullptr, ReadFeed, nullptr);
        // Opening already reads the first blocks, so `stop` may have answered true by now. This is
        // tested before the result, so that the stop is given as the reason.
        if (feed.stopped) {
            throw CoreException(calledOff);
        }
        verifyReturn(opened, ARCHIVE_OK, "extract::archive_read_open_filename", archive_error_string(handle.get()));
        return;
    }
    if (descriptor >= 0) {
        ::close(descriptor);
    }
    // Anything else, and a file that cannot be opened (for libarchive's own
    // account of why), is read by libarchive from its name.
    const int opened = archive_read_open_filename(handle.get(), name.constData(), blockSize);
    verifyReturn(opened, ARCHIVE_OK, "extract::archive_read_open_filename", archive_error_string(handle.get()));
}

bool FileArchiveIterator::Next()
{
    try {
        return ArchiveIterator::Next();
    } catch (const CoreException&) {
        // libarchive may describe a stopped read as a damaged archive, so the flag decides which
        // reason is given. Other failures pass on unchanged.
        if (feed.stopped) {
            throw CoreException(calledOff);
        }
        throw;
    }
}

FileArchiveIterator::~FileArchiveIterator()
{
    // The handle reads from the feed until it is closed.
    handle.reset();
}

MemoryArchiveIterator::MemoryArchiveIterator(const QByteArray& bytes)
{
    // Only the raw format is enabled, so nothing inside the stream is unpacked: a gzip-compressed
    // tar comes out as one entry holding the bytes of the tar.
    verifyReturn(archive_read_support_format_raw(handle.get()), ARCHIVE_OK, "extract::archive_read_support_format_raw",
                 nullptr);
    const int opened = archive_read_open_memory(handle.get(), bytes.constData(), static_cast<size_t>(bytes.size()));
    verifyReturn(opened, ARCHIVE_OK, "extract::archive_read_open_memorye", archive_error_string(handle.get()));
}

}  // namespace ZolvaInstaller::Core::Archive
