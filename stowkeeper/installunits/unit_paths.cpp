/*
 * Compares paths by name and on disk, finds leftover files and removes files and empty folders,
 * looking at the entry itself where a path ends in a link. IsBelow and ParentOf work on text alone
 * and expect the form CleanAbsolutePath gives; FolderContainment adds a check of the resolved
 * folders. Failures are reported differently: RemoveFolderInTheWay and ThrowIfAnyRemains throw,
 * RemoveEmptyFolders logs a warning, and RemoveNonFolder says nothing, so a caller that must know
 * checks with ThrowIfAnyRemains afterwards.
 */
#include "stowkeeper/installunits/unit_paths_p.h"

#include "core/io/empty_folder_removal.h"
#include "core/io/file_queries.h"
#include "core/io/io_exception.h"
#include "core/io/write_refusal.h"
#include "core/log/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::InstallUnits {

namespace {

namespace fs = std::filesystem;

// The path with every link of its existing part resolved.
QString Resolved(const QString& path)
{
    // weakly_canonical accepts a path whose last parts do not exist yet and appends them
    // unresolved. An empty result stands for a failure, which FolderContainment takes as not
    // contained.
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(fs::path(QFile::encodeName(path).toStdString()), error);
    return error ? QString() : QFile::decodeName(QByteArray::fromStdString(resolved.string()));
}

bool IsSameOrBelow(const QString& folder, const QString& path)
{
    return path == folder || IsBelow(folder, path);
}

// A dangling link counts as an entry, so the climb in RemoveEmptyFolders stops at it instead of
// passing it over as gone.
bool PathEntryExists(const QString& path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(fs::path(QFile::encodeName(path).toStdString()), error));
}

bool IsEmptyFolder(const QString& path)
{
    std::error_code error;
    const fs::path native(QFile::encodeName(path).toStdString());
    // The status is taken first and without following links, so a link to an empty folder does not
    // count. A folder that cannot be read is treated as not empty and stays.
    return fs::is_directory(fs::symlink_status(native, error)) && !error && fs::is_empty(native, error) && !error;
}

// From this many targets in one folder on, reading the folder once costs
// less than asking for each temporary name.
constexpr qsizetype kTargetsWorthAListing = 4;

bool IsFileOrLink(const QString& path)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(fs::path(QFile::encodeName(path).toStdString()), error);
    return !error && fs::exists(status) && !fs::is_directory(status);
}

// The names in the folder that end in ".tmp"; nothing when the folder cannot
// be read (each name is then asked for).
std::optional<QSet<QString>> TemporaryNamesIn(const QString& folder)
{
    DIR* listing = ::opendir(QFile::encodeName(folder).constData());
    if (listing == nullptr) {
        return std::nullopt;
    }
    QSet<QString> names;
    // readdir returns null both at the end and on a failure; only errno tells them apart, and it
    // is not cleared on success.
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::size_t length = std::strlen(entry->d_name);
        // The name must be longer than the ending: "a.tmp" has 5 characters and is compared from
        // its second one, while a file named just ".tmp" is left out.
        if (length > 4 && std::strcmp(entry->d_name + length - 4, ".tmp") == 0) {
            names.insert(QFile::decodeName(entry->d_name));
        }
    }
    // Read before closedir, which may change errno.
    const bool complete = errno == 0;
    ::closedir(listing);
    // A partial set would make LeftTemporaries skip names that do exist, so it is dropped and each
    // name is asked for.
    if (!complete) {
        return std::nullopt;
    }
    return names;
}

} // namespace

QList<QString> LeftTemporaries(const QList<QString>& targets)
{
    // The targets by their folder: a folder that holds several of them is
    // read once instead of asking for each temporary name.
    QHash<QString, QList<qsizetype>> byFolder;
    for (qsizetype i = 0; i < targets.size(); ++i) {
        const qsizetype slash = targets.at(i).lastIndexOf('/');
        // "/a/b" goes under "/a", "/b" under "/" and a bare "b" under ".", so no folder key is
        // empty.
        byFolder[slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : targets.at(i).left(slash)].append(
            i);
    }
    // Kept by index because the hash has no fixed order; the result then follows the order of the
    // targets.
    QList<bool> found(targets.size(), false);
    for (auto it = byFolder.cbegin(); it != byFolder.cend(); ++it) {
        // With four targets in a folder it is listed once; with three, or when the listing fails,
        // names is empty and the loop below looks at each temporary name on disk.
        const std::optional<QSet<QString>> names =
            it.value().size() >= kTargetsWorthAListing ? TemporaryNamesIn(it.key()) : std::nullopt;
        for (const qsizetype i : it.value()) {
            const QString temporary = Core::IO::GetTmpFileName(targets.at(i));
            // Only a listed name is looked at: a folder's listing says what
            // kind of entry it is only on some file systems.
            if (!names || names->contains(temporary.mid(temporary.lastIndexOf('/') + 1))) {
                found[i] = IsFileOrLink(temporary);
            }
        }
    }
    QList<QString> left;
    for (qsizetype i = 0; i < targets.size(); ++i) {
        if (found.at(i)) {
            left.append(Core::IO::GetTmpFileName(targets.at(i)));
        }
    }
    return left;
}

void ThrowIfAnyRemains(const QList<QString>& paths)
{
    QList<QString> remaining;
    for (const QString& path : paths) {
        std::error_code error;
        const fs::file_status status = fs::symlink_status(fs::path(QFile::encodeName(path).toStdString()), error);
        if (!error && fs::exists(status) && !fs::is_directory(status)) {
            remaining.append(path);
        }
    }
    if (!remaining.isEmpty()) {
        // What keeps the folder from changing (a read-only volume, say), as
        // far as the system tells it.
        const QString folder = QFileInfo(remaining.first()).path();
        QString reason;
        // access sets errno, which is used at once. When the folder is writable the reason stays
        // empty and the message ends after the path.
        if (::access(QFile::encodeName(folder).constData(), W_OK) != 0) {
            reason = ": " + Core::IO::WriteRefusal(errno, folder);
        }
        // The three strings go in through one call of arg, so a path that itself contains "%3" is
        // not filled in by a later replacement.
        throw Core::IO::IOException(QString("%1 of the package's files could not be removed, the first is '%2'%3.")
                                        .arg(QString::number(remaining.size()), remaining.first(), reason));
    }
}

bool IsFolder(const QString& path)
{
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

// With the bound /opt/app and the path /opt/app/a/b/f, the climb starts at /opt/app/a/b, goes on
// to /opt/app/a and ends at /opt/app, which is tried only with boundsToo.
void RemoveEmptyFolders(const QList<QString>& bounds, const QList<QString>& paths, bool boundsToo,
                        const QSet<QString>* madeByInstall)
{
    const auto within = [&](const QString& folder) {
        return std::any_of(bounds.cbegin(), bounds.cend(), [&](const QString& bound) {
            return IsBelow(bound, folder) || (boundsToo && bound == folder);
        });
    };
    QSet<QString> starts;
    for (const QString& path : paths) {
        starts.insert(ParentOf(path));
    }
    QList<QString> deepestFirst(starts.cbegin(), starts.cend());
    // A folder's path is longer than that of a folder holding it, so sorting by length puts nested
    // folders before their parents.
    std::sort(deepestFirst.begin(), deepestFirst.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    // Adding the bounds as starts of their own also reaches a bound that no path led to; coming
    // last, they are tried once the folders below them are gone.
    if (boundsToo) {
        QList<QString> sortedBounds = bounds;
        std::sort(sortedBounds.begin(), sortedBounds.end(),
                  [](const QString& a, const QString& b) { return a.size() > b.size(); });
        deepestFirst.append(sortedBounds);
    }
    // Each bound's folders are reached from it without crossing a mount: an
    // empty folder a mount shows there is not the installation's.
    std::map<QString, Core::IO::EmptyFolderRemovalOnOneMount> removals;
    const auto remove = [&](const QString& folder) {
        // This test comes before the search below because a bound may itself lie below another
        // bound.
        if (std::find(bounds.cbegin(), bounds.cend(), folder) != bounds.cend()) {
            return QDir().rmdir(folder); // a bound itself, by its name
        }
        // The result is used without a check for the end: the loop calls this only for folders
        // that pass within, and a bound itself has returned above. The removal object is made at
        // the first use of its bound and then shared.
        const auto bound = std::find_if(bounds.cbegin(), bounds.cend(),
                                        [&](const QString& each) { return IsBelow(each, folder); });
        return removals.try_emplace(*bound, *bound).first->second.Remove(folder);
    };
    for (const QString& start : std::as_const(deepestFirst)) {
        // A folder already gone (a removal cut short after deleting it) is
        // passed over, so that the folders above it still go once empty.
        QString current = start;
        while (within(current) && !PathEntryExists(current)) {
            current = ParentOf(current);
        }
        // The conditions are tested afresh for each parent, which may have become empty just now.
        // A null madeByInstall puts no limit on which folders go.
        for (; within(current) && IsEmptyFolder(current) && (!madeByInstall || madeByInstall->contains(current));
             current = ParentOf(current)) {
            if (!remove(current)) {
                // errno is turned into text before logging can change it.
                const QString reason = Core::IO::EmptyFolderRemovalOnOneMount::Reason(errno);
                Core::Log::LogWarning(QString("Failed to remove empty folder '%1': %2.").arg(current, reason));
                // A folder that stays keeps its parents from being empty, so climbing further is
                // pointless.
                break;
            }
            Core::Log::LogInfo(QString("Removed empty folder '%1'.").arg(current));
        }
    }
}

QString CleanAbsolutePath(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString ParentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    // Covers "/a", where the slash is at 0, and "/" itself, whose parent is again "/"; a climb
    // therefore has to stop by its own bounds.
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

bool IsBelow(const QString& folder, const QString& path)
{
    if (folder.endsWith('/')) {
        return path.size() > folder.size() && path.startsWith(folder);
    }
    // The separator test keeps siblings apart: for /opt/app, the path /opt/apple/x has an "l" at
    // index 8 and is not below. The size test keeps that index in range and rules out "/opt/app/"
    // with nothing after it.
    return path.size() > folder.size() + 1 && path.startsWith(folder) && path.at(folder.size()) == '/';
}

// The parameter hides the member, so this->folder is what passes the cleaned path on; folder is
// declared before resolvedFolder and so is ready by then.
FolderContainment::FolderContainment(const QString& folder)
    : folder(CleanAbsolutePath(folder)), resolvedFolder(Resolved(this->folder))
{
}

bool FolderContainment::Contains(const QString& path)
{
    if (!IsBelow(folder, path) || resolvedFolder.isEmpty()) {
        return false;
    }
    const qsizetype slash = path.lastIndexOf('/');
    const QString parent = slash == 0 ? QStringLiteral("/") : path.left(slash);
    // An answer holds for the life of the object, so a link changed on the way later is not
    // noticed.
    const auto known = parents.constFind(parent);
    if (known != parents.cend()) {
        return known.value();
    }
    const QString resolvedParent = Resolved(parent);
    // Only the parent is resolved. If /opt/app/lib links to /usr/lib, the link itself is contained
    // in /opt/app, but /opt/app/lib/x is not. Equality counts because an entry right in the folder
    // has the folder as its parent.
    const bool inside = !resolvedParent.isEmpty() && IsSameOrBelow(resolvedFolder, resolvedParent);
    parents.insert(parent, inside);
    return inside;
}

void RemoveNonFolder(const QString& path)
{
    std::error_code error;
    const fs::path native(QFile::encodeName(path).toStdString());
    const fs::file_status status = fs::symlink_status(native, error);
    if (!error && fs::exists(status) && !fs::is_directory(status)) {
        fs::remove(native, error);
    }
}

void RemoveFolderInTheWay(const QString& path)
{
    std::error_code error;
    const fs::path native(QFile::encodeName(path).toStdString());
    // A link to a folder is not a folder by this test and is left in place.
    if (!fs::is_directory(fs::symlink_status(native, error))) {
        return;
    }
    Core::Log::LogInfo(QString("The folder '%1' stands where a file belongs; it is removed.").arg(path));
    // A failure can come after part of the content is already deleted; the exception does not
    // bring that back.
    fs::remove_all(native, error);
    if (error) {
        throw Core::IO::IOException(
            QString("Cannot remove the folder '%1': %2").arg(path, QString::fromLocal8Bit(error.message().c_str())));
    }
}

} // namespace ZolvaInstaller::InstallUnits
