/*
 * Makes private temporary folders under one base folder and deletes those that ended runs left
 * behind. UseBase picks the base and clears leftovers there; until it has succeeded, NewFolder
 * returns an empty path. A new folder stays open and locked with flock through its entry in
 * leases, and the kernel drops that lock when the process ends, however it ends. The cleanup
 * therefore takes a folder it can lock to be abandoned. A second lock, on the base itself, keeps
 * the cleanup away while a folder exists but is not yet locked.
 */
#include "installclient/update/update_folders.h"

#include "core/log/log.h"
#include "core/platform/private_temp_folder.h"
#include "core/utils/file_remover.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::InstallClient {

namespace {

// An open descriptor of the folder `path` itself (a link is not followed);
// -1 when it cannot be opened.
int OpenFolder(const QString& path)
{
    // O_CLOEXEC matters for the locks: an flock lasts while any copy of its descriptor is open, so
    // a started program that inherited one would keep the folder locked after this process ended.
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Holds the base folder's lock while it lives: shared by the makers of
// folders, exclusive (and only when free) for the look for leftovers.
class BaseLock {
public:
    BaseLock(const QString& base, int operation) : descriptor(OpenFolder(base))
    {
        // Waiting for a shared lock can be interrupted by a signal; EINTR is not a refusal, so
        // flock is tried again.
        int result = -1;
        do {
            result = descriptor < 0 ? -1 : ::flock(descriptor, operation);
        } while (result != 0 && errno == EINTR);
        held = result == 0;
    }
    ~BaseLock()
    {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
    }
    BaseLock(const BaseLock&) = delete;
    BaseLock& operator=(const BaseLock&) = delete;

    bool IsHeld() const { return held; }

private:
    int descriptor;
    bool held = false;
};

// Reads errno, so it has to be called before another system call can overwrite it.
QString ErrorText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

UpdateFolders::~UpdateFolders()
{
    // Loops over a copy, because Remove takes the folder out of kept.
    for (const QString& folder : QStringList(kept)) {
        Remove(folder);
    }
    for (const int descriptor : std::as_const(leases)) {
        ::close(descriptor);
    }
    // A private folder made only for these downloads goes too once it is
    // empty; the log folder itself is never touched.
    for (const QString& folder : std::as_const(madeBases)) {
        QDir().rmdir(folder);
    }
}

// A prefix given to NewFolder has to be listed here, or RemoveLeftovers will not recognise the
// folders made with it.
const QStringList& UpdateFolders::FolderPrefixes()
{
    static const QStringList prefixes{QStringLiteral("channel"), QString::fromLatin1(updatePrefix),
                                      QStringLiteral("fetched")};
    return prefixes;
}

QString UpdateFolders::UseBase(const QString& wanted)
{
    // An empty base means the last attempt failed, so the same wanted folder is tried again.
    if (wanted != wantedBase || base.isEmpty()) {
        wantedBase = wanted;
        base = Core::Platform::IsPrivateFolder(wanted) ? wanted : Core::Platform::UsablePrivateFolder(wanted);
        if (base.isEmpty()) {
            Core::Log::LogError(QString("<UpdateFolders> No private folder can be used for '%1'.").arg(wanted));
        } else {
            if (base != wanted && !madeBases.contains(base)) {
                madeBases.append(base);
            }
            RemoveLeftovers(base);
            RemoveLeftoversOfEarlierRunFolders(base);
        }
    }
    return base;
}

QString UpdateFolders::NewFolder(const QString& prefix)
{
    if (base.isEmpty()) {
        return {};
    }
    // Held until the function returns, so that no cleanup can lock and delete the folder between
    // mkdtemp and the flock on it.
    const BaseLock making(base, LOCK_SH);
    if (!making.IsHeld()) {
        Core::Log::LogError(QString("<UpdateFolders> Can't lock the folder '%1': %2").arg(base, ErrorText()));
        return {};
    }
    // mkdtemp replaces the six X in this buffer, which afterwards holds the real name.
    QByteArray pattern = QFile::encodeName(QDir(base).filePath(prefix + "XXXXXX"));
    if (mkdtemp(pattern.data()) == nullptr) {
        Core::Log::LogError(QString("<UpdateFolders> Can't create a folder in '%1': %2").arg(base, ErrorText()));
        return {};
    }
    const QString folder = QFile::decodeName(pattern);
    const int lease = OpenFolder(folder);
    if (lease < 0 || ::flock(lease, LOCK_EX | LOCK_NB) != 0) {
        Core::Log::LogError(QString("<UpdateFolders> Can't hold the new folder '%1': %2").arg(folder, ErrorText()));
        if (lease >= 0) {
            ::close(lease);
        }
        ::rmdir(pattern.constData());
        return {};
    }
    leases.insert(folder, lease);
    return folder;
}

QStringList UpdateFolders::RemoveLeftovers(const QString& base)
{
    QStringList removed;
    const BaseLock looking(base, LOCK_EX | LOCK_NB);
    if (!looking.IsHeld()) {
        return removed;
    }
    // The six characters match the X of NewFolder's pattern: "fetchedAb12Cd" is accepted,
    // "fetched" or "fetchedAb12Cd.old" is not.
    const QRegularExpression name(
        QRegularExpression::anchoredPattern("(" + FolderPrefixes().join('|') + ")[A-Za-z0-9]{6}"));
    const QStringList entries = QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& entry : entries) {
        if (!name.match(entry).hasMatch()) {
            continue;
        }
        const QString folder = QDir(base).filePath(entry);
        const int descriptor = OpenFolder(folder);
        // Also passes over symbolic links, which entryList can return but OpenFolder refuses.
        if (descriptor < 0) {
            continue;
        }
        // Only what a run of this user made there (mkdtemp's mode) and no
        // live process holds.
        struct stat status = {};
        // The lock attempt fails for folders this process holds too, since each open has its own
        // flock; calling UseBase again leaves them alone.
        if (::fstat(descriptor, &status) == 0 && status.st_uid == ::geteuid() && (status.st_mode & 07777) == 0700 &&
            ::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
            Core::Utils::FileRemover remover(folder, {}, true);
            remover.Execute();
            if (!QFileInfo::exists(folder)) {
                Core::Log::LogInfo(QString("<UpdateFolders> Removed '%1', left by a run that ended.").arg(folder));
                removed << folder;
            } else {
                Core::Log::LogWarning(
                    QString("<UpdateFolders> '%1', left by a run that ended, could not be removed.").arg(folder));
            }
        }
        ::close(descriptor);
    }
    return removed;
}

QStringList UpdateFolders::RemoveLeftoversOfEarlierRunFolders(const QString& base)
{
    // The log naming's per-run folder: its start, "yyyy.MM.dd.hh.mm.ss.zzz".
    static const QRegularExpression runFolder(
        QRegularExpression::anchoredPattern(R"(\d{4}\.\d{2}\.\d{2}\.\d{2}\.\d{2}\.\d{2}\.\d{3})"));
    const QFileInfo info(base);
    const QString parent = info.absolutePath();
    if (!runFolder.match(info.fileName()).hasMatch() || !Core::Platform::IsPrivateFolder(parent)) {
        return {};
    }
    QStringList removed;
    const QStringList entries = QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        const QString folder = QDir(parent).filePath(entry);
        // The current run's folder is left out because UseBase has just cleaned it.
        if (entry != info.fileName() && runFolder.match(entry).hasMatch() && Core::Platform::IsPrivateFolder(folder)) {
            removed << RemoveLeftovers(folder);
        }
    }
    return removed;
}

void UpdateFolders::Remove(const QString& folder)
{
    if (folder.isEmpty()) {
        return;
    }
    // Deletes before the lease is closed, so no other run's cleanup works on the folder meanwhile.
    // If something remains, the lease is still given up and a later cleanup can take it.
    Core::Utils::FileRemover remover(folder, {}, true);
    remover.Execute();
    kept.removeAll(folder);
    if (const auto lease = leases.constFind(folder); lease != leases.constEnd()) {
        ::close(*lease);
        leases.erase(lease);
    }
}

} // namespace ZolvaInstaller::InstallClient
