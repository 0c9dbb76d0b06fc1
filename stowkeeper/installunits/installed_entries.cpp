/*
 * Describes what is on disk at each installed path as a short text state plus mode and owner, and
 * later tells whether the path still matches. RecordCurrentStates fills entries from disk and
 * SaveInstalledEntries writes them one per line; LoadInstalledEntries reads them back for InPlace
 * or EntriesInPlace to compare. The state text ties these together: its prefix decides how
 * HasState compares it, so the code that builds a state and the code that checks it must agree to
 * the character. The list of created folders is a separate record with its own pair of functions,
 * and nothing is kept in memory between calls.
 */
#include "stowkeeper/installunits/installed_entries_p.h"

#include "core/core_exception.h"
#include "core/crypto/file_hash.h"
#include "core/io/atomic_file.h"
#include "core/io/folder_handle.h"
#include "core/io/io_exception.h"
#include "stowkeeper/installunits/unit_paths_p.h"
#include "stowkeeper/utils/string_list.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::InstallUnits {

namespace {

QString Encoded(const QString& text)
{
    // Percent-encoding turns tabs, line breaks and colons into plain ASCII escapes, so a name can
    // hold them without splitting a record: "a<tab>b" becomes "a%09b".
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString Decoded(const QString& text)
{
    return QUrl::fromPercentEncoding(text.toLatin1());
}

QString FileState(qint64 size, const QString& path)
{
    // The size comes from the caller's earlier lstat while the hash reads the file now. Hashing
    // may throw a Core::CoreException, which both StateOf and HasState catch.
    return QString("F:%1:%2").arg(size).arg(Core::Crypto::FileHashAsString(path, QCryptographicHash::Sha256));
}

const QLatin1String hardLinkPrefix("H:");

// The file a path names, without following a last link.
std::optional<std::pair<dev_t, ino_t>> RegularFileIdentity(const QString& path)
{
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    // An inode number is unique only within its device, so both are needed to tell whether two
    // names are one file.
    return std::pair(status.st_dev, status.st_ino);
}

using Owner = std::pair<qint64, qint64>;

// The user and group of what is at the path (a link itself).
std::optional<Owner> CurrentOwner(const QString& path)
{
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        return std::nullopt;
    }
    return Owner(status.st_uid, status.st_gid);
}

bool OwnerDiffers(const QString& path, const InstalledEntry& entry)
{
    // A path with nothing there yields no owner, which compares unequal to a recorded one and so
    // counts as different. Without the right to restore owners the answer is false, so a
    // difference that could not be mended is not reported.
    return entry.owner >= 0 && entry.group >= 0 && MayRestoreOwners() &&
           CurrentOwner(path) != Owner(entry.owner, entry.group);
}

} // namespace

QString InstalledEntriesFileOf(const QString& listFile)
{
    // ".cache" has six characters, so "app.cache" gives "app.sums"; a name without that ending
    // keeps all of its text and gives "app.sums" from "app".
    const QString base = listFile.endsWith(".cache") ? listFile.chopped(6) : listFile;
    return base + ".sums";
}

QString CreatedFoldersFileOf(const QString& listFile)
{
    const QString base = listFile.endsWith(".cache") ? listFile.chopped(6) : listFile;
    return base + ".folders";
}

void SaveCreatedFolders(const QString& file, const QList<QString>& folders)
{
    QByteArray content;
    for (const QString& folder : folders) {
        // Slashes stay readable, while a line break inside a folder name becomes "%0A", so one
        // line is one folder.
        content += QUrl::toPercentEncoding(folder, "/") + '\n';
    }
    Core::IO::AtomicFile record(file);
    if (!record.Open() || !record.Write(content.constData(), std::size_t(content.size())) || !record.Commit()) {
        throw Core::IO::IOException(QString("Unable to write file %1: %2").arg(file, record.GetErrorText()));
    }
}

std::optional<QSet<QString>> LoadCreatedFolders(const QString& file)
{
    QFile record(file);
    if (!record.open(QIODevice::ReadOnly)) {
        // No value (the record cannot be opened) differs from an empty set (a record that names no
        // folders); callers must keep the two apart.
        return std::nullopt;
    }
    QSet<QString> folders;
    for (const QByteArray& line : record.readAll().split('\n')) {
        // The line break after the last folder leaves an empty piece when split, which must not
        // become a folder with an empty name.
        if (!line.isEmpty()) {
            folders.insert(QUrl::fromPercentEncoding(line));
        }
    }
    return folders;
}

namespace {

// The state of what the status (of lstat) describes at the path.
QString StateOf(const QString& path, const QByteArray& native, const struct stat& status)
{
    if (S_ISDIR(status.st_mode)) {
        return QStringLiteral("D");
    }
    if (S_ISLNK(status.st_mode)) {
        // readlink adds no terminating zero and cuts long text silently, so the buffer is sized
        // from lstat and the result is trimmed to the length returned. Hex keeps the raw bytes
        // whatever their encoding: a link to "a/b" gives "L:612f62".
        QByteArray text(qsizetype(status.st_size) + 1, Qt::Uninitialized);
        const ssize_t length = ::readlink(native.constData(), text.data(), std::size_t(text.size()));
        return length < 0 ? QString() : "L:" + QString::fromLatin1(text.left(length).toHex());
    }
    if (S_ISREG(status.st_mode)) {
        try {
            return FileState(status.st_size, path);
        } catch (const Core::CoreException&) {
            // A file that cannot be hashed gets the empty state, the same as nothing being there,
            // so RecordCurrentStates drops its entry.
            return QString();
        }
    }
    return QString();
}

} // namespace

QString CurrentState(const QString& path)
{
    struct stat status;
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &status) != 0) {
        return QString();
    }
    return StateOf(path, native, status);
}

int CurrentMode(const QString& path)
{
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 ||
        !(S_ISREG(status.st_mode) || S_ISDIR(status.st_mode))) {
        return -1;
    }
    // The mask removes the file type and keeps the permission, set-id and sticky bits: 0100755
    // becomes 0755.
    return int(status.st_mode & 07777);
}

InstalledEntry ModeOnlyEntry(const QString& name, const QString& target)
{
    // Mode and owner from one look at the entry.
    InstalledEntry entry{name, target, modeOnlyState, -1};
    struct stat status;
    if (::lstat(QFile::encodeName(target).constData(), &status) == 0) {
        if (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) {
            entry.mode = int(status.st_mode & 07777);
        }
        entry.owner = qint64(status.st_uid);
        entry.group = qint64(status.st_gid);
    }
    return entry;
}

bool MayRestoreOwners()
{
    return ::geteuid() == 0;
}

void RecordCurrentStates(QList<InstalledEntry>& entries,
                         const QHash<QString, Core::Archive::WrittenFileDigest>& written)
{
    // Remembers under which target each file was first met, so the order of the entries decides
    // which name carries the hash. If "/p/a" and "/p/b" are one file and "/p/a" comes first,
    // "/p/b" gets "H:%2Fp%2Fb" with its own path replaced by that of "/p/a", that is "H:%2Fp%2Fa".
    QMap<std::pair<dev_t, ino_t>, QString> firstTargetOf;
    for (InstalledEntry& entry : entries) {
        struct stat status;
        const QByteArray native = QFile::encodeName(entry.target);
        const bool found = ::lstat(native.constData(), &status) == 0;
        const bool regular = found && S_ISREG(status.st_mode);
        entry.mode = found && (regular || S_ISDIR(status.st_mode)) ? int(status.st_mode & 07777) : -1;
        entry.owner = found ? qint64(status.st_uid) : -1;
        entry.group = found ? qint64(status.st_gid) : -1;
        if (regular) {
            const std::pair<dev_t, ino_t> file(status.st_dev, status.st_ino);
            const auto first = firstTargetOf.constFind(file);
            // A target listed twice is not a hard link of itself; without the second test its
            // later entry would name itself as its source and match whatever regular file is
            // there.
            if (first != firstTargetOf.cend() && first.value() != entry.target) {
                entry.state = hardLinkPrefix + Encoded(first.value());
                continue;
            }
            firstTargetOf.insert(file, entry.target);
            const auto digest = written.constFind(entry.target);
            // The size test keeps a digest from being used for a file whose length has changed
            // since it was written; such a file is hashed again below.
            if (digest != written.cend() && digest->size == qint64(status.st_size) && !digest->sha256.isEmpty()) {
                entry.state = QString("F:%1:%2").arg(digest->size).arg(digest->sha256);
                continue;
            }
        }
        entry.state = found ? StateOf(entry.target, native, status) : QString();
    }
    entries.removeIf([](const InstalledEntry& entry) { return entry.state.isEmpty(); });
}

QString HardLinkSourceOf(const QString& state)
{
    return state.startsWith(hardLinkPrefix) ? Decoded(state.mid(hardLinkPrefix.size())) : QString();
}

bool HasState(const QString& path, const QString& state)
{
    if (const QString source = HardLinkSourceOf(state); !source.isEmpty()) {
        const std::optional<std::pair<dev_t, ino_t>> file = RegularFileIdentity(path);
        // The first test matters because two missing files both give no value, and those would
        // compare equal.
        return file && file == RegularFileIdentity(source);
    }
    if (!state.startsWith("F:")) {
        return CurrentState(path) == state;
    }
    struct stat status;
    // The second field of "F:12:<hash>" is the size "12". Comparing it first spares reading a file
    // whose length already rules it out.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode) ||
        state.section(':', 1, 1) != QString::number(status.st_size)) {
        return false;
    }
    try {
        return FileState(status.st_size, path) == state;
    } catch (const Core::CoreException&) {
        return false;
    }
}

bool InPlace(const InstalledEntry& entry)
{
    // A second name is the first one's file, with its mode and owner.
    if (HardLinkSourceOf(entry.state).isEmpty() &&
        ((entry.mode >= 0 && CurrentMode(entry.target) != entry.mode) || OwnerDiffers(entry.target, entry))) {
        return false;
    }
    return HasState(entry.target, entry.state);
}

void RestoreModeAndOwner(const QString& path, const InstalledEntry& entry, const QString& installationFolder)
{
    // Through the folder that holds the entry, never through a link: a folder
    // of another user's swapped for a link, or a link put where the entry
    // was, leads no owner or mode to what the link names.
    const QString parent = ParentOf(path);
    const Core::IO::FolderHandle folder =
        !installationFolder.isEmpty() && (parent == installationFolder || IsBelow(installationFolder, parent))
            ? Core::IO::FolderHandle::OpenAsNamed(installationFolder)
                  .Below(QDir(installationFolder).relativeFilePath(parent))
            : Core::IO::FolderHandle::Open(parent);
    RestoreModeAndOwnerIn(folder, path, entry);
}

void RestoreModeAndOwnerIn(const Core::IO::FolderHandle& folder, const QString& path, const InstalledEntry& entry)
{
    const QByteArray name = Core::IO::LastSegmentOf(path);
    struct stat status;
    // Entry() leaves errno telling why the folder could not be opened.
    const bool found = folder.Entry(name).has_value() &&
                       ::fstatat(folder.Descriptor(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    // errno is saved at once, since later calls may overwrite it. A missing entry is not an error
    // yet: it is thrown only if an owner or mode is recorded that would have to be given back.
    int error = found ? 0 : errno;
    const auto failure = [&path, &error](const QString& what) {
        return Core::IO::IOException(
            QString("Cannot give '%1' %2: %3").arg(path, what, QString::fromLocal8Bit(std::strerror(error))));
    };
    // The owner first: a change of owner clears the set-id bits of the mode.
    if (entry.owner >= 0 && entry.group >= 0 && MayRestoreOwners() &&
        (!found || Owner(status.st_uid, status.st_gid) != Owner(entry.owner, entry.group))) {
        if (found && ::fchownat(folder.Descriptor(), name.constData(), uid_t(entry.owner), gid_t(entry.group),
                                AT_SYMLINK_NOFOLLOW) != 0) {
            error = errno;
        }
        if (error != 0) {
            throw failure(QString("its owner %1 and group %2").arg(entry.owner).arg(entry.group));
        }
    }
    const bool hasMode = found && (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode));
    if (entry.mode < 0 || (hasMode && int(status.st_mode & 07777) == entry.mode)) {
        return;
    }
    // Only a file or a folder has a mode of its own to get back; what took
    // its place does not get it.
    if (found && !hasMode) {
        error = S_ISLNK(status.st_mode) ? ELOOP : EINVAL;
    } else if (hasMode && !folder.SetMode(name, mode_t(entry.mode))) {
        error = errno;
    }
    if (error != 0) {
        throw failure(QString("its mode %1").arg(QString::number(entry.mode, 8)));
    }
}

QList<bool> EntriesInPlace(const QList<InstalledEntry>& entries)
{
    QList<bool> inPlace(entries.size(), false);
    // hardware_concurrency may return 0 when the count is unknown, so the lower bound of 1 also
    // keeps the division below valid.
    const qsizetype threads = std::clamp<qsizetype>(qsizetype(std::thread::hardware_concurrency()), 1, 4);
    // Rounds up so that no entries are left over: 65 entries on 4 threads give chunks of 17, 17,
    // 17 and 14.
    const qsizetype chunk = (entries.size() + threads - 1) / threads;
    // The pointer is taken once, before any thread starts, because data() on a shared list may
    // detach it. Each thread then writes only the elements of its own range, so no lock is needed.
    bool* const answers = inPlace.data();
    const auto check = [&entries, answers](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            answers[i] = InPlace(entries.at(i));
        }
    };
    if (entries.size() < 64 || threads == 1) {
        check(0, entries.size());
        return inPlace;
    }
    std::vector<std::thread> workers;
    for (qsizetype begin = chunk; begin < entries.size(); begin += chunk) {
        workers.emplace_back(check, begin, std::min(begin + chunk, entries.size()));
    }
    // The calling thread checks the first chunk itself, which is why the workers start at the
    // second.
    check(0, std::min(chunk, entries.size()));
    for (std::thread& worker : workers) {
        // The workers use `entries` and write into `inPlace`, so both must outlive them;
        // destroying a thread that was not joined would also end the program.
        worker.join();
    }
    return inPlace;
}

void SaveInstalledEntries(const QString& file, const QList<InstalledEntry>& entries)
{
    Core::Utils::StringList lines;
    for (const InstalledEntry& entry : entries) {
        // A full line reads "F:12:<hash>", "bin%2Frun", "%2Fopt%2Frun", "755", "0:0", separated by
        // tabs. The state is not encoded again, since its forms contain no tab. An unrecorded mode
        // or owner is left out rather than written as -1.
        QString line = entry.state + '\t' + Encoded(entry.name) + '\t' + Encoded(entry.target);
        if (entry.mode >= 0) {
            line += '\t' + QString::number(entry.mode, 8);
        }
        if (entry.owner >= 0 && entry.group >= 0) {
            line += QString("\t%1:%2").arg(entry.owner).arg(entry.group);
        }
        lines.append(line);
    }
    lines.SaveToFile(file);
}

QList<InstalledEntry> LoadInstalledEntries(const QString& file)
{
    Core::Utils::StringList lines;
    lines.LoadFromFile(file);
    QList<InstalledEntry> entries;
    for (const QString& line : std::as_const(lines)) {
        // After the state, the name and the target: the mode in octal, then
        // "<owner>:<group>"; either is missing where nothing was recorded
        // (a link has no mode; versions before kept no modes or no owners).
        const QStringList fields = line.split('\t');
        InstalledEntry entry{fields.value(1), fields.value(2), fields.value(0)};
        bool read = fields.size() >= 3 && fields.size() <= 5;
        for (qsizetype i = 3; read && i < fields.size(); ++i) {
            const QString& field = fields.at(i);
            // The colon tells an owner from a mode, so a fourth field may be either. "755" then
            // "0:0" is accepted; "0:0" then "755", or two owners, is refused.
            if (field.contains(':') && entry.owner < 0) {
                bool ownerRead = false;
                bool groupRead = false;
                entry.owner = field.section(':', 0, 0).toLongLong(&ownerRead);
                // Takes everything after the first colon, so a surplus part as in "0:0:0" fails to
                // convert instead of being ignored.
                entry.group = field.section(':', 1).toLongLong(&groupRead);
                read = ownerRead && groupRead && entry.owner >= 0 && entry.group >= 0;
            } else if (!field.contains(':') && i == 3) {
                entry.mode = field.toInt(&read, 8);
                read = read && entry.mode >= 0 && entry.mode <= 07777;
            } else {
                read = false;
            }
        }
        if (!read) {
            // One malformed line rejects the whole record, so callers never get a partial list.
            throw Core::IO::IOException(QString("'%1' is not a record of installed files.").arg(file));
        }
        // Decoding waits until the line is split, because a decoded name may itself contain a tab.
        entry.name = Decoded(entry.name);
        entry.target = Decoded(entry.target);
        entries.append(entry);
    }
    return entries;
}

} // namespace ZolvaInstaller::InstallUnits
