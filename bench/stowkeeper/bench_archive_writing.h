/*
 * Builds benchmark archives through libarchive from contents that can be made again at will.
 * Content derives the bytes from a file's index, AddMember writes them as one regular file, and
 * Check turns a libarchive failure into an exception.
 */
#pragma once

// Helpers of the install-unit benchmarks: reproducible file contents and
// archive members written with libarchive.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <archive.h>
#include <archive_entry.h>

#include <cstring>
#include <stdexcept>

namespace ZolvaInstaller::Bench {

// Content of file `index`: `size` bytes from a generator seeded by the index.
inline QByteArray Content(int index, qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // An xorshift state of 0 would stay 0; index + 1 with an odd multiplier keeps the seed
    // non-zero for indexes from 0 up.
    quint64 state = 0x9E3779B97F4A7C15ull * quint64(index + 1);
    for (qint64 i = 0; i + 8 <= size; i += 8) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::memcpy(bytes.data() + i, &state, 8);
    }
    return bytes;
}

inline void Check(archive* a, int result)
{
    if (result != ARCHIVE_OK) {
        throw std::runtime_error(archive_error_string(a) ? archive_error_string(a) : "libarchive failed");
    }
}

inline void AddMember(archive* a, const QString& name, const QByteArray& content)
{
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name.toUtf8().constData());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, content.size());
    archive_entry_set_mtime(entry, 1700000000, 0);
    // The result is kept so that the entry is freed before Check can throw.
    const int result = archive_write_header(a, entry);
    archive_entry_free(entry);
    Check(a, result);
    // A short write counts as a failure too.
    if (archive_write_data(a, content.constData(), size_t(content.size())) != content.size()) {
        Check(a, ARCHIVE_FATAL);
    }
}

inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace ZolvaInstaller::Bench
