/*
 * Writes test archives through libarchive, either to a file from a list of members or as a gzip
 * stream held in memory. Each writer follows the order libarchive demands: format, options and
 * filter first, then open, then a header before its data, then close. Results pass through Check,
 * which turns a failure into an exception, while the Writer pointer frees the handle on every way
 * out.
 */
#include "tests/support/archive_builder.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ZolvaInstaller::Testing {

namespace {

// Freeing also closes an archive that is still open, but a deleter cannot report an error. The
// writers therefore close explicitly and check the result.
struct WriterDeleter {
    void operator()(archive* a) const { archive_write_free(a); }
};
using Writer = std::unique_ptr<archive, WriterDeleter>;

// Anything but ARCHIVE_OK throws, so libarchive's warnings count as failures too. The archive must
// still be alive, because the reason is read from it, and that reason may be null.
void Check(archive* a, int result, const char* what)
{
    if (result != ARCHIVE_OK) {
        const char* reason = archive_error_string(a);
        throw std::runtime_error(std::string(what) + ": " + (reason ? reason : "unknown error"));
    }
}

void WriteMember(archive* a, const ArchiveMember& member)
{
    archive_entry* entry = archive_entry_new();
    // The converted name is a temporary that lives until the end of this statement, which is
    // enough because libarchive keeps its own copy.
    archive_entry_set_pathname(entry,
                               member.rawName.isEmpty() ? member.name.toUtf8().constData() : member.rawName.constData());
    // A fixed time keeps the recorded modification time independent of when the test runs.
    archive_entry_set_mtime(entry, 1700000000, 0);
    switch (member.kind) {
    case ArchiveMember::Kind::File:
        archive_entry_set_filetype(entry, AE_IFREG);
        // Any negative value selects the default, so 0 remains usable as a real mode without
        // permissions.
        archive_entry_set_perm(entry, member.permissions < 0 ? 0644 : member.permissions);
        archive_entry_set_size(entry, member.content.size());
        break;
    case ArchiveMember::Kind::Directory:
        archive_entry_set_filetype(entry, AE_IFDIR);
        archive_entry_set_perm(entry, member.permissions < 0 ? 0755 : member.permissions);
        break;
    case ArchiveMember::Kind::Symlink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_perm(entry, 0777);
        archive_entry_set_symlink(entry, member.link.toUtf8().constData());
        break;
    case ArchiveMember::Kind::Hardlink:
        // A hard link is a regular file entry that names another member and has size 0, as the
        // data belongs to that other member.
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_hardlink(entry, member.link.toUtf8().constData());
        archive_entry_set_size(entry, 0);
        break;
    }
    for (const auto& [name, value] : member.attributes) {
        archive_entry_xattr_add_entry(entry, name.constData(), value.constData(), size_t(value.size()));
    }
    if (member.fileFlags != 0) {
        archive_entry_set_fflags(entry, member.fileFlags, 0);
    }
    // The entry is a plain pointer, so it is freed before Check can throw.
    const int result = archive_write_header(a, entry);
    archive_entry_free(entry);
    Check(a, result, "archive_write_header");
    if (!member.content.isEmpty() &&
        archive_write_data(a, member.content.constData(), size_t(member.content.size())) != member.content.size()) {
        // archive_write_data returns a byte count and not a status, so a short or negative count
        // is passed on as ARCHIVE_FATAL to make Check throw.
        Check(a, ARCHIVE_FATAL, "archive_write_data");
    }
}

} // namespace

void WriteArchive(const QString& path, const char* format, const char* filter, const QList<ArchiveMember>& members)
{
    const Writer a(archive_write_new());
    Check(a.get(), archive_write_set_format_by_name(a.get(), format), "format");
    // The header character set applies to the whole archive, so a single raw name switches it for
    // all members.
    const bool rawNames =
        std::any_of(members.cbegin(), members.cend(), [](const ArchiveMember& m) { return !m.rawName.isEmpty(); });
    if (rawNames && std::string_view(format) == "pax") {
        // The names' bytes as they are, not converted to UTF-8.
        Check(a.get(), archive_write_set_format_option(a.get(), "pax", "hdrcharset", "BINARY"), "hdrcharset");
    }
    if (filter && *filter) {
        Check(a.get(), archive_write_add_filter_by_name(a.get(), filter), "filter");
    }
    Check(a.get(), archive_write_open_filename(a.get(), path.toUtf8().constData()), "open");
    for (const ArchiveMember& member : members) {
        WriteMember(a.get(), member);
    }
    // Closing writes what is still buffered and the end of the archive, so a full disk may show up
    // no earlier than here.
    Check(a.get(), archive_write_close(a.get()), "close");
}

QByteArray Gzip(const QByteArray& data)
{
    const Writer a(archive_write_new());
    Check(a.get(), archive_write_set_format_raw(a.get()), "raw format");
    Check(a.get(), archive_write_add_filter_gzip(a.get()), "gzip");
    // Data that does not compress grows a little, hence the spare 4096 bytes. Output that outgrows
    // the buffer makes libarchive report an error, and Check throws.
    QByteArray out(data.size() + 4096, '\0');
    size_t used = 0;
    Check(a.get(), archive_write_open_memory(a.get(), out.data(), size_t(out.size()), &used), "open");
    archive_entry* entry = archive_entry_new();
    // The raw format stores the data of one regular file and no member header, so this name does
    // not reach the output.
    archive_entry_set_pathname(entry, "data");
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_size(entry, data.size());
    const int result = archive_write_header(a.get(), entry);
    archive_entry_free(entry);
    Check(a.get(), result, "header");
    if (archive_write_data(a.get(), data.constData(), size_t(data.size())) != data.size()) {
        Check(a.get(), ARCHIVE_FATAL, "data");
    }
    Check(a.get(), archive_write_close(a.get()), "close");
    // The count in used is final after the close; the unused rest of the buffer is cut off here.
    out.resize(qsizetype(used));
    return out;
}

QByteArray GzipOfZeros(qint64 size)
{
    QByteArray out;
    // The lambda captures nothing, so it converts to the C callback libarchive expects; the target
    // array arrives as the client data. Returning the full length tells libarchive that everything
    // was taken.
    const auto collect = [](archive*, void* target, const void* buffer, size_t length) -> la_ssize_t {
        static_cast<QByteArray*>(target)->append(static_cast<const char*>(buffer), qsizetype(length));
        return la_ssize_t(length);
    };
    // Declared after out, so if a check throws, the writer is freed while the array its callback
    // appends to still exists.
    const Writer a(archive_write_new());
    Check(a.get(), archive_write_set_format_raw(a.get()), "raw format");
    Check(a.get(), archive_write_add_filter_gzip(a.get()), "gzip");
    Check(a.get(), archive_write_open(a.get(), &out, nullptr, collect, nullptr), "open");
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, "zeros");
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_size(entry, size);
    const int result = archive_write_header(a.get(), entry);
    archive_entry_free(entry);
    Check(a.get(), result, "header");
    const QByteArray piece(1 << 20, '\0');
    // For 2.5 MiB the pieces are 1 MiB, 1 MiB and 0.5 MiB; left then falls below zero and the loop
    // ends. A size of 0 writes no piece.
    for (qint64 left = size; left > 0; left -= piece.size()) {
        const size_t length = size_t(std::min<qint64>(left, piece.size()));
        if (archive_write_data(a.get(), piece.constData(), length) != la_ssize_t(length)) {
            Check(a.get(), ARCHIVE_FATAL, "data");
        }
    }
    Check(a.get(), archive_write_close(a.get()), "close");
    return out;
}

} // namespace ZolvaInstaller::Testing
