/*
 * Cleans up after runs that ended early: old session files, partial downloads and cached package
 * folders, and reads from journals which paths killed installations created. The three removing
 * functions share one pattern: list a folder, skip each entry that is a link, is owned by another
 * user or is still wanted, delete the rest and return what really went. Where another process may
 * still be writing, a lock is tried first, and an entry whose lock cannot be had stays. The
 * journal reader deletes nothing.
 */
#include "installclient/operations/ended_run_debris.h"

#include "core/io/cache_folder_lock.h"
#include "core/io/cache_folder_record.h"
#include "core/log/log.h"
#include "database/session.h"
#include "datamodel/manifest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace ZolvaInstaller::InstallClient::Operations {

namespace {

using Core::Log;

// The link test comes first because ownerId reports the owner of a link's target, not of the link.
bool OwnRealEntry(const QFileInfo& entry)
{
    return !entry.isSymLink() && entry.ownerId() == ::geteuid();
}

bool IsHeldByAWriter(const QString& path)
{
    // A file that cannot be opened counts as held, so doubt leads to keeping it. O_NOFOLLOW makes
    // the open fail if a link has taken the name since the listing.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0) {
        return true;
    }
    // The lock is only a probe: LOCK_NB returns at once instead of waiting for the writer, and
    // closing the descriptor gives up a lock that was gained.
    const bool held = ::flock(descriptor, LOCK_EX | LOCK_NB) != 0;
    ::close(descriptor);
    return held;
}

void NoteRemoved(const QString& path, QStringList& removed)
{
    Log::LogInfo(QString("<EndedRunDebris> Removed '%1', left by a run that ended.").arg(path));
    removed << path;
}

} // namespace

QStringList RemoveStaleSessionFiles(const QString& folder)
{
    QStringList removed;
    const qint64 first = StowkeeperCommon::Session::FirstSessionNumberOfThisProcess();
    if (first <= 0 || folder.isEmpty()) {
        return removed;
    }
    // The default id's last character is cut off, and the pattern below accepts a number in its
    // place.
    const QString prefix = QString::fromLatin1(StowkeeperCommon::Session::defaultSessionId).chopped(1);
    // At most 18 digits are accepted, so the number always fits a qint64. A longer one would make
    // toLongLong return 0, which is below any first number, and the file would be taken for an old
    // one.
    const QRegularExpression sessionFile(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(prefix) + "([0-9]{1,18})" +
        QRegularExpression::escape(StowkeeperCommon::Session::GenerateSessionObjectId(QString()) + ".json") +
        "(\\.[0-9a-f]{8}\\.tmp)?"));
    const QFileInfoList files =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& file : files) {
        const QRegularExpressionMatch match = sessionFile.match(file.fileName());
        // With a first number of 2000, a file numbered 1999 goes on to removal, while 2000 and
        // above stay.
        if (!match.hasMatch() || !OwnRealEntry(file) || match.captured(1).toLongLong() >= first) {
            continue;
        }
        // The temporary file of a session write a kill cut short; one that
        // its writer still holds locked is not abandoned.
        if (match.hasCaptured(2) && IsHeldByAWriter(file.filePath())) {
            continue;
        }
        if (QFile::remove(file.filePath())) {
            NoteRemoved(file.filePath(), removed);
        }
    }
    return removed;
}

QStringList RemoveLeftPartialFiles(const QString& packageFolder, const QSet<QString>& keep)
{
    QStringList removed;
    const QFileInfo folder(packageFolder);
    if (packageFolder.isEmpty() || !folder.isDir() || !OwnRealEntry(folder)) {
        return removed;
    }
    const QFileInfoList files = QDir(packageFolder).entryInfoList({QStringLiteral("*.part")},
                                                                  QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& file : files) {
        // Links are listed by the filter above and are turned away here by OwnRealEntry.
        if (keep.contains(file.fileName()) || !OwnRealEntry(file)) {
            continue;
        }
        if (QFile::remove(file.filePath())) {
            NoteRemoved(file.filePath(), removed);
        }
    }
    return removed;
}

QStringList RemoveUnclaimedDownloadCaches(const QString& downloadCache, const PackageInUse& inUse)
{
    QStringList removed;
    const QFileInfo root(downloadCache);
    // The root must not be a link, but its owner is not asked for, as it is for each folder
    // inside.
    if (downloadCache.isEmpty() || !root.isDir() || root.isSymLink()) {
        return removed;
    }
    const QFileInfoList folders =
        QDir(downloadCache).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& folder : folders) {
        QString id;
        QString version;
        QString language;
        if (!OwnRealEntry(folder) || !DataModel::Manifest::SplitObjectId(folder.fileName(), id, version, language) ||
            inUse(id, version, language)) {
            continue;
        }
        // Only a folder a run made, and only what the run put there: the
        // cache may be a folder of the user's (an offline package kept there,
        // a folder named like a package's).
        if (!Core::IO::CacheFolderRecord::IsRecorded(folder.filePath())) {
            continue;
        }
        // The installer's lock keeps out the other runs of this machine
        // state only: a run over another state (another user, another home)
        // may share the cache, and it holds the folders it uses while it
        // runs.
        const Core::IO::CacheFolderLock lock = Core::IO::CacheFolderLock::ForRemoval(folder.filePath());
        // The lock lives until the end of this pass of the loop, so it also covers the removal
        // below.
        if (!lock.IsHeld()) {
            Log::LogInfo(QString("<EndedRunDebris> '%1' is in use by another run; it stays.").arg(folder.filePath()));
            continue;
        }
        if (Core::IO::CacheFolderRecord::Remove(folder.filePath())) {
            NoteRemoved(folder.filePath(), removed);
        } else {
            Log::LogWarning(QString("<EndedRunDebris> '%1', left by a run that ended, could not be removed.")
                                .arg(folder.filePath()));
        }
    }
    // The cache folder itself is considered only when this call removed something from it; one
    // that was already empty is left as it is.
    if (removed.isEmpty()) {
        return removed;
    }
    const Core::IO::CacheFolderLock rootLock = Core::IO::CacheFolderLock::ForRemoval(downloadCache);
    // The root is logged but not added to the result, which lists package folders only.
    if (rootLock.IsHeld() && Core::IO::CacheFolderRecord::Remove(downloadCache)) {
        Log::LogInfo(QString("<EndedRunDebris> The emptied download cache '%1' is removed.").arg(downloadCache));
    }
    return removed;
}

QSet<QString> PathsLeftByKilledInstallations(const QString& scratchFolder)
{
    QSet<QString> paths;
    const QFileInfoList runs = QDir(scratchFolder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& run : runs) {
        // QFileInfo::size is 0 for a missing file as well as for an empty one, so both cases skip
        // the run.
        if (run.isSymLink() || QFileInfo(QDir(run.filePath()).filePath("package")).size() == 0) {
            continue;
        }
        QFile created(QDir(run.filePath()).filePath("created"));
        if (!created.open(QIODevice::ReadOnly)) {
            continue;
        }
        QList<QByteArray> lines = created.readAll().split('\n');
        // The text "a\nb\n" splits into "a", "b" and an empty piece, and the empty piece is
        // dropped. For "a\nb" the unfinished "b" is dropped instead. An empty file still gives one
        // piece, so there is always a last one to remove.
        lines.removeLast();
        for (const QByteArray& line : std::as_const(lines)) {
            if (line.startsWith('@')) {
                continue;
            }
            // Decoding comes after the split, because a path may itself hold an encoded line
            // break.
            const QString path = QUrl::fromPercentEncoding(line);
            if (path.startsWith('/')) {
                // Cleaning gives each path one spelling, for example "/opt/a/../b/" becomes
                // "/opt/b", so lookups in the set need cleaned paths too.
                paths.insert(QDir::cleanPath(path));
            }
        }
    }
    return paths;
}

} // namespace ZolvaInstaller::InstallClient::Operations
