#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace ZolvaInstaller::Testing {

// One member of an archive written by WriteArchive.
struct ArchiveMember {
    enum class Kind { File, Directory, Symlink, Hardlink };

    QString name;
    Kind kind = Kind::File;
    QByteArray content;   // files
    QString link;         // symbolic and hard links
    int permissions = -1; // files and folders; -1 for 0644 and 0755
    // Extended attributes (name, value) and file flags (libarchive's
    // archive_entry_set_fflags "set" bits, e.g. FS_IMMUTABLE_FL) the
    // archive records for the member; pax archives carry both.
    QList<QPair<QByteArray, QByteArray>> attributes = {};
    unsigned long fileFlags = 0;
    QByteArray rawName = {}; // when not empty, the name's bytes as they are (not UTF-8, say)
};

inline ArchiveMember MakeMember(const QString& name, ArchiveMember::Kind kind, const QByteArray& content = {},
                                const QString& link = {}, int permissions = -1)
{
    ArchiveMember member;
    member.name = name;
    member.kind = kind;
    member.content = content;
    member.link = link;
    member.permissions = permissions;
    return member;
}

// Writes an archive of the members in the given order. `format` is a
// libarchive format name ("pax", "ustar", "zip"), `filter` a compression
// ("gzip", "bzip2", "xz") or empty. Throws std::runtime_error on failure.
void WriteArchive(const QString& path, const char* format, const char* filter, const QList<ArchiveMember>& members);

// The bytes as one gzip stream.
QByteArray Gzip(const QByteArray& data);
// `size` zero bytes as one gzip stream, compressed piece by piece.
QByteArray GzipOfZeros(qint64 size);

} // namespace ZolvaInstaller::Testing
