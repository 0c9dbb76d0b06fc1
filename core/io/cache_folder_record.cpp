/*
 * Makes cache folders that carry a list of their own entries, and later removes what that list
 * names and the partial files beside it. Make writes the record while the folder still has a
 * passing name, or extends the record of a folder that has one. Remove reads the record back,
 * gathers the paths, deletes them, and lets the record and the folder go last. Both ask IsRecorded
 * first whether an existing folder is theirs to touch. Entries pass the same filter on writing and
 * on reading, so an edited record gains nothing by naming "../x".
 */
#include "core/io/cache_folder_record.h"

#include "core/io/atomic_file.h"
#include "core/io/deferred_release.h"
#include "core/io/file_operations.h"
#include "core/log/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::Core::IO {

const QString CacheFolderRecord::recordFileName = QStringLiteral(".zolva-made-folder");

namespace {

// Absolute and without a trailing slash, so that a suffix makes a sibling: "/c/dl/" becomes
// "/c/dl", and its passing name "/c/dl.making". Links are not resolved.
QString Clean(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Uses lstat, so a symbolic link counts neither as a folder nor as a file. A regular file must
// also have a single hard link; folders skip that test, as their link count is often higher.
bool IsOwnReal(const QString& path, bool directory)
{
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || status.st_uid != ::geteuid()) {
        return false;
    }
    return directory ? S_ISDIR(status.st_mode) : S_ISREG(status.st_mode) && status.st_nlink == 1;
}

// A recorded entry: relative, below the folder, naming something in it.
bool IsEntryBelow(const QString& entry)
{
    // Judged by the cleaned form: "a/../../b" becomes "../b" and is refused, while "a/./b" becomes
    // "a/b" and passes.
    const QString clean = QDir::cleanPath(entry);
    return !entry.isEmpty() && !QDir::isAbsolutePath(entry) && clean != "." && clean != ".." &&
           !clean.startsWith("../") && clean != CacheFolderRecord::recordFileName;
}

// A record that cannot be opened reads as one without entries. The empty piece after the last
// newline is dropped by the filter.
QStringList ReadRecord(const QString& record)
{
    QFile file(record);
    QStringList entries;
    if (!file.open(QIODevice::ReadOnly)) {
        return entries;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString entry = QString::fromUtf8(line);
        if (IsEntryBelow(entry)) {
            entries.append(QDir::cleanPath(entry));
        }
    }
    return entries;
}

// Writes one UTF-8 entry per line, replacing the whole record; a failure before the rename leaves
// the old record in place.
bool WriteRecord(const QString& record, const QStringList& entries)
{
    AtomicFile file(record);
    QByteArray content;
    for (const QString& entry : entries) {
        content += entry.toUtf8() + '\n';
    }
    if (!file.Open() || !file.Write(content.constData(), std::size_t(content.size())) || !file.Commit()) {
        Log::LogWarning(QString("Cannot write the record '%1' of a folder made for the cache: %2")
                            .arg(record, file.GetErrorText()));
        return false;
    }
    return true;
}

// A folder made under the name "<folder>.making" that a kill left before it
// got its final name: it holds nothing but the record (or a temporary file
// of its write), and goes.
void RemoveLeftMaking(const QString& making)
{
    if (!IsOwnReal(making, true)) {
        return;
    }
    const QStringList names =
        QDir(making).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        // This first pass only checks: one foreign name, or one file that is not ours, returns
        // before anything is deleted.
        const bool record = name == CacheFolderRecord::recordFileName ||
                            (name.startsWith(CacheFolderRecord::recordFileName + '.') && name.endsWith(".tmp"));
        if (!record || !IsOwnReal(QDir(making).filePath(name), false)) {
            return;
        }
    }
    for (const QString& name : names) {
        QFile::remove(QDir(making).filePath(name));
    }
    // rmdir takes only an empty folder, so an entry that appeared since the listing keeps it.
    QDir().rmdir(making);
}

} // namespace

bool CacheFolderRecord::Make(const QString& folder, const QStringList& entries)
{
    const QString path = Clean(folder);
    const QString record = QDir(path).filePath(recordFileName);
    QStringList recorded;
    // exists() follows links and is false for a dangling one, so isSymLink() is needed to see that
    // the name is taken.
    if (QFileInfo(path).exists() || QFileInfo(path).isSymLink()) {
        if (!IsRecorded(path)) {
            Log::LogInfo(QString("'%1' was not made by a run; nothing of it is recorded for removal.").arg(path));
            return false;
        }
        recorded = ReadRecord(record);
    } else {
        // Made under another name with its record, then renamed: a kill
        // never leaves the folder without its record.
        const QString making = path + ".making";
        // A leftover under this name would make the mkdir below fail.
        RemoveLeftMaking(making);
        QStringList entriesBelow;
        for (const QString& entry : entries) {
            if (IsEntryBelow(entry) && !entriesBelow.contains(QDir::cleanPath(entry))) {
                entriesBelow.append(QDir::cleanPath(entry));
            }
        }
        // The chain stops at the first failure, so the rename is reached only once the record is
        // written.
        if (!QDir().mkpath(QFileInfo(path).path()) || !QDir().mkdir(making) ||
            !WriteRecord(QDir(making).filePath(recordFileName), entriesBelow) ||
            !QDir().rename(making, path)) {
            Log::LogWarning(QString("Cannot make the folder '%1'.").arg(path));
            RemoveLeftMaking(making);
            return false;
        }
        return true;
    }
    const qsizetype before = recorded.size();
    for (const QString& entry : entries) {
        if (IsEntryBelow(entry) && !recorded.contains(QDir::cleanPath(entry))) {
            recorded.append(QDir::cleanPath(entry));
        }
    }
    // With nothing new the record is not rewritten: "./a" adds nothing to a record that holds "a",
    // since both clean to "a".
    if (before == recorded.size() && QFileInfo::exists(record)) {
        return true;
    }
    return WriteRecord(record, recorded);
}

bool CacheFolderRecord::IsRecorded(const QString& folder)
{
    const QString path = Clean(folder);
    return IsOwnReal(path, true) && IsOwnReal(QDir(path).filePath(recordFileName), false);
}

bool CacheFolderRecord::Remove(const QString& folder)
{
    const QString path = Clean(folder);
    if (!IsRecorded(path)) {
        return false;
    }
    const QString record = QDir(path).filePath(recordFileName);
    QList<QString> removed;
    // "." stands for the folder itself, so its own partial files are found even when the record is
    // empty.
    QSet<QString> holders{QStringLiteral(".")};
    for (const QString& entry : ReadRecord(record)) {
        removed.append(QDir(path).filePath(entry));
        // The folders on the way, removed when that empties them.
        for (QString parent = QFileInfo(entry).path(); parent != "." && !parent.isEmpty();
             parent = QFileInfo(parent).path()) {
            // For "a/b/c.zip" this adds "a/b" and then "a", whose own path is "." and ends the
            // loop.
            holders.insert(parent);
        }
    }
    for (const QString& holder : std::as_const(holders)) {
        const QString holderPath = QDir::cleanPath(QDir(path).filePath(holder));
        // A link on the way is passed over, so no partial files are gathered through it.
        if (!IsOwnReal(holderPath, true)) {
            continue;
        }
        for (const QString& part : QDir(holderPath).entryList({QStringLiteral("*.part")},
                                                              QDir::Files | QDir::Hidden | QDir::System)) {
            removed.append(QDir(holderPath).filePath(part));
        }
        if (holder != ".") {
            removed.append(holderPath);
        }
    }
    // A cached archive is large: its blocks are given back off this thread.
    const DeferredRelease release(removed);
    // The names go while `release` still holds the large files open, so it has to be built before
    // this call.
    const QList<QString> left = RemoveFSEntries(removed, path);
    for (const QString& entry : left) {
        Log::LogWarning(QString("'%1' of the cache folder '%2' could not be removed.").arg(entry, path));
    }
    // Left in place, these would count as foreign entries in the listing below.
    AtomicFile::RemoveAbandonedTemporaries(record);
    const QStringList rest =
        QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // An entry that could not be removed also ends here; the record stays with it, so a later call
    // can try again.
    if (rest != QStringList{recordFileName}) {
        // Something no run put there: the folder, and its record, stay.
        Log::LogInfo(QString("The cache folder '%1' keeps entries no run made there.").arg(path));
        return false;
    }
    // The record goes first because rmdir needs an empty folder.
    if (!QFile::remove(record) || !QDir().rmdir(path)) {
        Log::LogWarning(QString("Cannot remove the cache folder '%1'.").arg(path));
        return false;
    }
    Log::LogInfo(QString("The cache folder '%1' is removed.").arg(path));
    return true;
}

} // namespace ZolvaInstaller::Core::IO
