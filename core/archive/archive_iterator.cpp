#include "core/archive/archive_iterator_p.h"

#include "core/archive/archive_reading_p.h"
#include "core/core_exception.h"

#include <archive.h>
#include <archive_entry.h>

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
        entry = nullptr;
        return false;
    }
    if (lastResult != ARCHIVE_OK && lastResult != ARCHIVE_WARN) {
        entry = nullptr;
        verifyReturn(lastResult, ARCHIVE_OK, "extract::archive_read_next_header", archive_error_string(handle.get()));
    }
    return true;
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

qint64 ArchiveIterator::GetSize() const
{
    return entry ? static_cast<qint64>(archive_entry_size(entry)) : 0;
}

QString ArchiveIterator::GetSymlink() const
{
    return entry ? Utf8OrEmpty(archive_entry_symlink(entry)) : QString();
}

FileArchiveIterator::FileArchiveIterator(const QString& path)
{
    verifyReturn(archive_read_support_format_all(handle.get()), ARCHIVE_OK, "extract::archive_read_support_format_all",
                 nullptr);
    const QByteArray name = path.toUtf8();
    const int opened = archive_read_open_filename(handle.get(), name.constData(), blockSize);
    verifyReturn(opened, ARCHIVE_OK, "extract::archive_read_open_filename", archive_error_string(handle.get()));
}

MemoryArchiveIterator::MemoryArchiveIterator(const QByteArray& bytes)
{
    verifyReturn(archive_read_support_format_raw(handle.get()), ARCHIVE_OK, "extract::archive_read_support_format_raw",
                 nullptr);
    const int opened = archive_read_open_memory(handle.get(), bytes.constData(), static_cast<size_t>(bytes.size()));
    verifyReturn(opened, ARCHIVE_OK, "extract::archive_read_open_memorye", archive_error_string(handle.get()));
}

}  // namespace ZolvaInstaller::Core::Archive
