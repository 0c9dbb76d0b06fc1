#include "core/archive/disk_extraction_p.h"

#include "core/archive/archive_iterator_p.h"
#include "core/archive/archive_paths_p.h"
#include "core/archive/archive_reading_p.h"
#include "core/archive/background_digests_p.h"
#include "core/archive/creation_record_p.h"
#include "core/archive/folder_fixups_p.h"
#include "core/core_exception.h"
#include "core/io/write_refusal.h"
#include "core/log/log.h"
#include "core/platform/thread_working_folder.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStringList>

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ZolvaInstaller::Core::Archive {

namespace {

constexpr std::size_t kNoDigest = std::size_t(-1);

// Permissions (as KeepSafeMetadata leaves them), times and extended
// attributes of the user namespace are restored; owners, access-control
// lists, file flags and the other attributes (capabilities, trusted and
// security labels) are not; existing files are replaced. libarchive refuses
// to write through a link and any path with "..". Names reach it as absolute
// paths or relative to the destination (the working folder then), so absolute
// names cannot be refused by flag: TargetFor refuses them.
constexpr int extractFlags = ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_XATTR |
                             ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT;

// The mode bits an entry may ask for: never set-user-id, set-group-id or
// sticky, and nothing writable by group or others (the 022 mask), whatever
// mask the process has and whoever extracts.
constexpr mode_t kAllowedModeBits = 0755;

// What of an entry's metadata reaches the disk: its mode within
// kAllowedModeBits and its attributes of the "user." namespace, no file
// flags (immutable, append-only and the like).
void KeepSafeMetadata(archive_entry* entry)
{
    archive_entry_set_perm(entry, archive_entry_perm(entry) & kAllowedModeBits);
    archive_entry_set_fflags(entry, 0, 0);
    std::vector<std::pair<std::string, std::string>> kept;
    archive_entry_xattr_reset(entry);
    const char* name = nullptr;
    const void* value = nullptr;
    size_t size = 0;
    while (archive_entry_xattr_next(entry, &name, &value, &size) == ARCHIVE_OK) {
        if (name != nullptr && std::strncmp(name, "user.", 5) == 0) {
            kept.emplace_back(name, std::string(static_cast<const char*>(value), value ? size : 0));
        }
    }
    archive_entry_xattr_clear(entry);
    for (const auto& [keptName, keptValue] : kept) {
        archive_entry_xattr_add_entry(entry, keptName.c_str(), keptValue.data(), keptValue.size());
    }
}

const char* const extractLabel = "extract::archive_read_extract";

[[noreturn]] void Refuse(const QString& reason)
{
    verifyReturn(ARCHIVE_FAILED, ARCHIVE_OK, extractLabel, reason.toUtf8().constData());
    throw CoreException(reason);  // not reached: the result differs
}

bool IsSpecialFile(unsigned int type)
{
    return type == AE_IFCHR || type == AE_IFBLK || type == AE_IFIFO || type == AE_IFSOCK;
}

// Whether the system can name the path in one call: shorter than PATH_MAX
// and no segment longer than NAME_MAX. What extraction makes beyond that
// could not be removed again by its path.
bool FitsThePathLimits(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.size() >= PATH_MAX) {
        return false;
    }
    for (const QByteArray& segment : bytes.split('/')) {
        if (segment.size() > NAME_MAX) {
            return false;
        }
    }
    return true;
}

// What archive_read_extract2 does, with the data of regular files hashed on
// its way to the disk: a file's digest then costs no second read.
// A regular file's data also goes to `hashes`; `number` is then its number
// there.
int ExtractEntry(archive* reader, archive_entry* entry, archive* writer, BackgroundDigests& hashes,
                 std::size_t& number)
{
    int result = archive_write_header(writer, entry);
    result = std::max(result, ARCHIVE_WARN);
    const bool regular = archive_entry_filetype(entry) == AE_IFREG && !archive_entry_hardlink(entry);
    number = regular ? hashes.Begin() : kNoDigest;
    if (result != ARCHIVE_OK) {
        archive_copy_error(reader, writer);
    } else if (!archive_entry_size_is_set(entry) || archive_entry_size(entry) > 0) {
        for (;;) {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            const int read = archive_read_data_block(reader, &block, &size, &offset);
            if (read == ARCHIVE_EOF) {
                break;
            }
            if (read != ARCHIVE_OK) {
                result = read;
                break;
            }
            if (archive_write_data_block(writer, block, size, offset) < ARCHIVE_OK) {
                archive_copy_error(reader, writer);
                result = ARCHIVE_WARN;
                break;
            }
            if (regular) {
                hashes.Add(block, size, offset);
            }
        }
    }
    int finished = archive_write_finish_entry(writer);
    finished = std::max(finished, ARCHIVE_WARN);
    if (finished != ARCHIVE_OK && result == ARCHIVE_OK) {
        archive_copy_error(reader, writer);
    }
    result = std::min(result, finished);
    if (regular) {
        hashes.Finish(archive_entry_size(entry), result == ARCHIVE_OK && archive_entry_size_is_set(entry));
    }
    return result;
}

struct WriterDeleter {
    void operator()(archive* writer) const { archive_write_free(writer); }
};
struct EntryDeleter {
    void operator()(archive_entry* entry) const { archive_entry_free(entry); }
};

}  // namespace

DiskExtraction::DiskExtraction(QMap<QString, QString> filter, const QString& destination, CreationRecord& record)
    : filter(std::move(filter)), withoutDestination(destination.isEmpty()), base(destination),
      canonicalBase(CanonicalFolder(base.absolutePath())), record(record)
{
}

void DiskExtraction::Run(const QString& archivePath, const Notifier* notifier)
{
    // Declared before the writer: the writer sets the folders' modes and
    // times when it is freed, by the names it was given.
    std::optional<Platform::ThreadWorkingFolder> inDestination;
    Platform::ThreadWorkingFolder inHeldFolder;
    entryFolder = &inHeldFolder;
    const std::unique_ptr<archive, WriterDeleter> writer(archive_write_disk_new());
    if (!writer) {
        throw CoreException("archive_write_disk_new failed");
    }
    verifyReturn(archive_write_disk_set_options(writer.get(), extractFlags), ARCHIVE_OK,
                 "extract::archive_write_disk_set_options", nullptr);
    verifyReturn(archive_write_disk_set_standard_lookup(writer.get()), ARCHIVE_OK,
                 "extract::archive_write_disk_set_standard_lookup", nullptr);
    // Never overwrite the archive being read with one of its own entries.
    struct stat archiveStatus;
    if (::stat(QFile::encodeName(archivePath).constData(), &archiveStatus) == 0) {
        archive_write_disk_set_skip_file(writer.get(), la_int64_t(archiveStatus.st_dev),
                                         la_int64_t(archiveStatus.st_ino));
    }

    // The folders' modes and times, given once their entries are written
    // (before the working folder is left).
    FolderFixups fixups;
    folderFixups = &fixups;
    const auto fixFolders = qScopeGuard([this, &fixups] {
        fixups.Apply();
        folderFixups = nullptr;
    });

    BackgroundDigests hashes;
    hashing = &hashes;
    const auto settle = qScopeGuard([this, &hashes] {
        SettleDigests(hashes);
        hashing = nullptr;
    });
    const bool filtered = !filter.isEmpty();
    FileArchiveIterator entries(archivePath);
    // libarchive is given the names below the destination relative to it,
    // from a working folder there (the destination's own path, without
    // links): its look for links then covers the folders below the
    // destination instead of every folder from the root, once per entry.
    // A mapped pass works in the deepest folder that holds all its targets.
    // With a folder source each entry is written from the folder it is
    // given, by its last name, instead.
    if (folderSource) {
        // Entered entry by entry.
    } else if (!withoutDestination) {
        inDestination.emplace(canonicalBase);
    } else if (const QString common = FolderOfMappedTargets(); !common.isEmpty()) {
        inDestination.emplace(common);
        if (inDestination->Active()) {
            mappedFolder = common;
        }
    }
    namesRelative = inDestination && inDestination->Active();
    const auto absoluteAgain = qScopeGuard([this] {
        namesRelative = false;
        mappedFolder.clear();
        entryFolder = nullptr;
        enteredFolder = -1;
        heldTargetByName.clear();
    });
    // A filtered pass stops reading once every requested entry is written.
    while (!(filtered && filter.isEmpty()) && !stopped && entries.Next()) {
        if (notifier && notifier->isInterrupted()) {
            break;
        }
        const QString name = entries.GetPathName();
        QString mappedTarget;
        if (filtered) {
            const auto found = filter.find(name);
            if (found == filter.end()) {
                continue;
            }
            mappedTarget = found.value();
            filter.erase(found);
        }
        WriteEntry(entries, writer.get(), name, mappedTarget, notifier);
    }
}

QString DiskExtraction::FolderOfMappedTargets() const
{
    // Only a pass whose every target is mapped: a derived target of a pass
    // without destination lies in the process's working folder.
    if (filter.isEmpty()) {
        return QString();
    }
    QStringList common;
    bool first = true;
    for (const QString& mapped : filter) {
        if (mapped.isEmpty()) {
            return QString();
        }
        // Resolved here, before anything is written; the pass takes each
        // target's folder from these.
        const QString onDisk = WithoutLinksAbove(mapped, &resolvedFolders);
        QStringList folder = onDisk.split('/', Qt::SkipEmptyParts);
        if (!onDisk.startsWith('/') || folder.isEmpty()) {
            return QString();
        }
        folder.removeLast();
        if (first) {
            common = folder;
            first = false;
            continue;
        }
        qsizetype same = 0;
        while (same < common.size() && same < folder.size() && common[same] == folder[same]) {
            ++same;
        }
        common.resize(same);
    }
    // The deepest of these folders that is there already: the pass makes
    // the others.
    while (!common.isEmpty()) {
        const QString folder = '/' + common.join('/');
        struct stat status;
        if (::lstat(QFile::encodeName(folder).constData(), &status) == 0) {
            return S_ISDIR(status.st_mode) ? folder : QString();
        }
        common.removeLast();
    }
    return QString();
}

DiskExtraction::Target DiskExtraction::TargetFor(const ArchiveIterator& entry, const QString& name,
                                                 const QString& mapped) const
{
    if (!mapped.isEmpty()) {
        const QString onDisk = WithoutLinksAbove(mapped, &resolvedFolders);
        const QString inside = mappedFolder + '/';
        if (!mappedFolder.isEmpty() && onDisk.startsWith(inside) && onDisk.size() > inside.size()) {
            return {mapped, onDisk, onDisk.mid(inside.size())};
        }
        return {mapped, onDisk, onDisk};
    }
    const std::optional<QString> relative = RelativeInside(name);
    if (!relative || (relative->isEmpty() && entry.GetFileType() != AE_IFDIR)) {
        Refuse(QString("Entry '%1' does not name a path inside the destination directory").arg(name));
    }
    const QString onDisk = Under(canonicalBase, *relative);
    return {base.absoluteFilePath(name), onDisk, namesRelative ? *relative : onDisk};
}

QString DiskExtraction::HardlinkTargetFor(const QString& name, const QString& link) const
{
    if (withoutDestination) {
        // Without a destination the link can only point at a target that
        // this pass wrote itself.
        const auto found = writtenByName.constFind(link);
        if (found == writtenByName.cend()) {
            Refuse(QString("Hard link '%1' points to '%2', which this extraction did not write").arg(name, link));
        }
        return found.value();
    }
    const std::optional<QString> relative = RelativeInside(link);
    if (!relative || relative->isEmpty()) {
        Refuse(QString("Hard link '%1' points outside the destination directory: '%2'").arg(name, link));
    }
    return Under(canonicalBase, *relative);
}

void DiskExtraction::WriteEntry(const ArchiveIterator& entry, archive* writer, const QString& name,
                                const QString& mapped, const Notifier* notifier)
{
    const Target target = TargetFor(entry, name, mapped);
    const unsigned int type = entry.GetFileType();
    if (mapped.isEmpty() && type == AE_IFDIR && RelativeInside(name) == QString("")) {
        // The destination itself ("./"): its mode, times and attributes are
        // the installation's, not the archive's.
        Log::LogDebug("Entry '{}' names the destination directory; it is left as it is.", name);
        return;
    }
    if (IsSpecialFile(type)) {
        Refuse(QString("Entry '%1' is a device, FIFO or socket; such entries are not extracted").arg(name));
    }
    if (!FitsThePathLimits(target.onDisk)) {
        Refuse(QString("Entry '%1' leads to a path longer than the system allows (%2 bytes, or %3 in one name)")
                   .arg(name.left(200) + (name.size() > 200 ? "..." : ""), QString::number(PATH_MAX - 1),
                        QString::number(NAME_MAX)));
    }

    const std::unique_ptr<archive_entry, EntryDeleter> clone(archive_entry_clone(entry.GetEntry()));
    if (!clone) {
        throw std::bad_alloc();
    }
    if (const char* link = archive_entry_hardlink(entry.GetEntry())) {
        const QString linkTarget = HardlinkTargetFor(name, QString::fromUtf8(link));
        if (!FitsThePathLimits(linkTarget)) {
            Refuse(QString("Hard link '%1' points to a path longer than the system allows").arg(name.left(200)));
        }
        archive_entry_set_hardlink(clone.get(), linkTarget.toUtf8().constData());
    }
    if (beforeWrite && !beforeWrite(name)) {
        stopped = true;
        return;
    }
    const int heldFolder = folderSource ? EnterHeldFolder(target.listed) : -1;
    const QByteArray writerName =
        heldFolder >= 0 ? QFile::encodeName(target.onDisk.mid(target.onDisk.lastIndexOf('/') + 1))
                        : target.forWriter.toUtf8();
    Log::LogDebug("Extraction of '{}' to '{}'.", name, target.listed);
    archive_entry_set_pathname(clone.get(), writerName.constData());
    KeepSafeMetadata(clone.get());

    if (heldFolder >= 0 && archive_entry_hardlink(entry.GetEntry())) {
        LinkInHeldFolders(entry, name, target, heldFolder);
        return;
    }
    record.Expect(target.onDisk);
    std::size_t number = kNoDigest;
    if (type == AE_IFDIR && folderFixups != nullptr) {
        // libarchive would give a folder its mode and times by its name when
        // the writer closes, following a link another user put on the way
        // by then: FolderFixups makes the folder and gives them.
        const std::optional<QString> failure =
            heldFolder >= 0 ? folderFixups->MakeIn(heldFolder, writerName, target.listed, clone.get())
                            : folderFixups->Make(writerName, clone.get());
        record.Settle(!failure);
        written.append(target.listed);
        if (failure) {
            Refuse(*failure);
        }
        Log::LogInfo("<ArchiveHandler> Extracted file : '{}'", target.listed);
        pendingDigests.append({target.listed, entry.GetSize(), kNoDigest});
        if (withoutDestination) {
            writtenByName.insert(name, target.onDisk);
        }
        if (heldFolder >= 0) {
            heldTargetByName.insert(name, QDir::cleanPath(target.listed));
        }
        return;
    }
    const int result = ExtractEntry(entry.GetArchivePtr(), clone.get(), writer, *hashing, number);
    record.Settle(result == ARCHIVE_OK);
    if (result == ARCHIVE_OK) {
        Log::LogInfo("<ArchiveHandler> Extracted file : '{}'", target.listed);
        written.append(target.listed);
        pendingDigests.append({target.listed, entry.GetSize(), number});
        if (withoutDestination) {
            writtenByName.insert(name, target.onDisk);
        }
        if (heldFolder >= 0) {
            heldTargetByName.insert(name, QDir::cleanPath(target.listed));
        }
        const auto size = static_cast<unsigned int>(static_cast<quint64>(entry.GetSize()) & 0xFFFFFFFFu);
        if (notifier && size != 0) {
            notifier->progress(target.listed, size);
        }
        return;
    }
    if ((result == ARCHIVE_WARN || result == ARCHIVE_FAILED) && type == AE_IFLNK) {
        return;  // a link libarchive would not make is left out
    }
    written.append(target.listed);
    if (result == ARCHIVE_OK) {
        return;
    }
    QString detail = QString::fromUtf8(archive_error_string(entry.GetArchivePtr()));
    // A full or read-only volume is told with the volume, whatever entry
    // met it.
    if (const int error = archive_errno(entry.GetArchivePtr()); IO::IsVolumeRefusal(error)) {
        detail += QString(" ('%1'): %2").arg(target.onDisk, IO::WriteRefusal(error, target.onDisk));
    }
    verifyReturn(result, ARCHIVE_OK, extractLabel, detail.toUtf8().constData());
}

int DiskExtraction::EnterHeldFolder(const QString& target)
{
    const int folder = folderSource(QDir::cleanPath(target));
    // The folders given stay open through the pass: the same descriptor is
    // the same folder.
    if (folder >= 0 && folder == enteredFolder) {
        return folder;
    }
    enteredFolder = -1;
    if (folder < 0 || entryFolder == nullptr || !entryFolder->MoveTo(folder)) {
        Refuse(QString("Cannot write '%1' in its folder: %2")
                   .arg(target, QString::fromLocal8Bit(std::strerror(errno))));
    }
    enteredFolder = folder;
    return folder;
}

void DiskExtraction::LinkInHeldFolders(const ArchiveIterator& entry, const QString& name, const Target& target,
                                       int folder)
{
    // The data a hard link entry may carry would be written through the
    // link's source by its path.
    if (entry.GetSize() > 0) {
        Refuse(QString("Hard link '%1' carries data of its own; such entries are not extracted").arg(name));
    }
    const QString link = QString::fromUtf8(archive_entry_hardlink(entry.GetEntry()));
    QString source;
    if (withoutDestination) {
        source = heldTargetByName.value(link);
    } else if (const std::optional<QString> relative = RelativeInside(link); relative && !relative->isEmpty()) {
        source = QDir::cleanPath(base.absoluteFilePath(*relative));
    }
    if (source.isEmpty()) {
        Refuse(QString("Hard link '%1' points to '%2', which this extraction did not write").arg(name, link));
    }
    const int sourceFolder = folderSource(source);
    const QByteArray linkName = QFile::encodeName(target.onDisk.mid(target.onDisk.lastIndexOf('/') + 1));
    const QByteArray sourceName = QFile::encodeName(source.mid(source.lastIndexOf('/') + 1));
    record.Expect(target.onDisk);
    struct stat status;
    if (::fstatat(folder, linkName.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(status.st_mode)) {
        ::unlinkat(folder, linkName.constData(), 0);
    }
    const bool linked = sourceFolder >= 0 &&
                        ::linkat(sourceFolder, sourceName.constData(), folder, linkName.constData(), 0) == 0;
    const int error = errno;
    record.Settle(linked);
    written.append(target.listed);
    if (!linked) {
        Refuse(QString("Cannot link '%1' to '%2': %3")
                   .arg(target.listed, source, QString::fromLocal8Bit(std::strerror(error))));
    }
    Log::LogInfo("<ArchiveHandler> Extracted file : '{}'", target.listed);
    pendingDigests.append({target.listed, entry.GetSize(), kNoDigest});
    heldTargetByName.insert(name, QDir::cleanPath(target.listed));
}

void DiskExtraction::SettleDigests(BackgroundDigests& hashes)
{
    const std::vector<QByteArray>& results = hashes.Results();
    for (const PendingDigest& pending : std::as_const(pendingDigests)) {
        if (pending.number == kNoDigest || results[pending.number].isEmpty()) {
            digests.remove(pending.target);
        } else {
            digests.insert(pending.target, {pending.size, QString::fromLatin1(results[pending.number])});
        }
    }
    pendingDigests.clear();
}

}  // namespace ZolvaInstaller::Core::Archive
