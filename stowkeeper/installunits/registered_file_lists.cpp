/*
 * Asks one process-wide query for the registered packages and turns the answer into the paths of
 * the file lists that count, the products behind them, or a cleanup of what belongs to no
 * registration. UseRegistrationsOfFileLists has to run first; until then, and when the query
 * throws a CoreException, the lookups return nothing and the cleanup leaves the disk alone. List
 * paths are compared in the form CleanAbsolutePath gives, so both sides of a lookup have to go
 * through it.
 */
#include "stowkeeper/installunits/registered_file_lists.h"

#include "core/core_exception.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "stowkeeper/installunits/file_list_naming.h"
#include "stowkeeper/installunits/installed_entries_p.h"
#include "stowkeeper/installunits/unit_paths_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace ZolvaInstaller::InstallUnits {

namespace {

RegistrationsQuery& RegistrationsOfFileLists()
{
    static RegistrationsQuery query;
    return query;
}

// No answer and an empty answer differ: nullopt makes callers keep every list, while an empty list
// means that nothing is registered and makes every list below the cache stale. Exceptions other
// than CoreException pass through to the caller.
std::optional<QList<ListedRegistration>> AskRegistrations()
{
    const RegistrationsQuery& query = RegistrationsOfFileLists();
    if (!query) {
        return std::nullopt;
    }
    try {
        return query();
    } catch (const Core::CoreException& e) {
        Core::Log::LogWarning(
            QString("Cannot tell which file lists belong to registered packages; every list counts: %1")
                .arg(e.GetReason()));
        return std::nullopt;
    }
}

// A package registered in two installation folders adds the list of both, while its earlier single
// list, named from the cache folder alone, is inserted twice and kept once by the set.
QSet<QString> ListsOf(const QString& cacheRoot, const QList<ListedRegistration>& registrations)
{
    QSet<QString> lists;
    for (const ListedRegistration& registration : registrations) {
        const QString folder = Core::IO::JoinPath(cacheRoot, registration.packageFolderName);
        lists.insert(CleanAbsolutePath(FileListCacheFor(folder, registration.installationFolder)));
        lists.insert(CleanAbsolutePath(LegacyFileListCache(folder)));
    }
    return lists;
}

void RemoveStaleFileLists(const QString& cacheRoot, const QSet<QString>& registered)
{
    for (const QFileInfo& list : FileListsBelow(cacheRoot)) {
        if (registered.contains(CleanAbsolutePath(list.filePath()))) {
            continue;
        }
        Core::Log::LogInfo(QString("Removing the file list '%1': it belongs to no registered package (a removal that "
                                   "did not finish left it).")
                               .arg(list.filePath()));
        // The records first: a list without its records is still found next
        // time, a record without its list would not be.
        for (const QString& file :
             {InstalledEntriesFileOf(list.filePath()), CreatedFoldersFileOf(list.filePath()), list.filePath()}) {
            if (QFileInfo::exists(file) && !QFile::remove(file)) {
                Core::Log::LogWarning(QString("Failed to remove %1").arg(file));
            }
        }
    }
}

void RemoveCachesOfUnregisteredRemovals(const QString& cacheRoot, const QList<ListedRegistration>& registrations)
{
    QSet<QString> registeredFolders;
    for (const ListedRegistration& registration : registrations) {
        registeredFolders.insert(registration.packageFolderName);
    }
    // A link in the cache is not taken for a package's folder, so what it leads to is not deleted.
    const QFileInfoList packages = QDir(cacheRoot).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    // Stays false when this run took no folder, and then the cache root is left even if it is
    // empty. The rmdir at the end refuses a root that still holds something.
    bool removed = false;
    for (const QFileInfo& package : packages) {
        if (registeredFolders.contains(package.fileName())) {
            continue;
        }
        // A removal killed while it deleted the folder's files leaves the
        // folder empty, its note gone with them.
        if (QDir().rmdir(package.filePath())) {
            Core::Log::LogInfo(QString("Removed the empty cache folder '%1' of a package no longer registered.")
                                   .arg(package.filePath()));
            removed = true;
            continue;
        }
        // A folder with content but without a note stays, since nothing shows that a removal had
        // begun; RemoveStaleFileLists then deals with the lists in it.
        if (QDir(package.filePath()).entryList({"removal-*.note"}, QDir::Files).isEmpty()) {
            continue;
        }
        Core::Log::LogInfo(QString("Removing the cache folder '%1': a removal of its package unregistered it and did "
                                   "not finish.")
                               .arg(package.filePath()));
        if (!QDir(package.filePath()).removeRecursively()) {
            Core::Log::LogWarning(QString("Failed to remove %1").arg(package.filePath()));
        } else {
            removed = true;
        }
    }
    // The cache folder goes once that removal would have emptied it, as the
    // removal of the last package's cache takes it.
    if (removed && QDir().rmdir(cacheRoot)) {
        Core::Log::LogInfo(QString("Removed the cache folder '%1', left empty.").arg(cacheRoot));
    }
}

} // namespace

void UseRegistrationsOfFileLists(RegistrationsQuery query)
{
    RegistrationsOfFileLists() = std::move(query);
}

std::optional<QSet<QString>> RegisteredFileLists(const QString& cacheRoot)
{
    const std::optional<QList<ListedRegistration>> registrations = AskRegistrations();
    if (!registrations) {
        return std::nullopt;
    }
    return ListsOf(cacheRoot, *registrations);
}

std::optional<QHash<QString, QSet<QString>>> ProductsOfFileLists(const QString& cacheRoot)
{
    const std::optional<QList<ListedRegistration>> registrations = AskRegistrations();
    if (!registrations) {
        return std::nullopt;
    }
    QHash<QString, QSet<QString>> products;
    for (const ListedRegistration& registration : *registrations) {
        const QString folder = Core::IO::JoinPath(cacheRoot, registration.packageFolderName);
        // Looking the list up creates its entry, so one registered without a product maps to an
        // empty set instead of being absent. Registrations of one list with the ids A, B and an
        // empty one give the set of A and B.
        QSet<QString>& of = products[CleanAbsolutePath(FileListCacheFor(folder, registration.installationFolder))];
        if (!registration.productObjectId.isEmpty()) {
            of.insert(registration.productObjectId);
        }
    }
    return products;
}

void RemoveLeftoversOfUnregisteredPackages(const QString& cacheRoot)
{
    // QDir takes an empty path for the current folder, which the cleanup would then search and
    // delete from.
    if (cacheRoot.isEmpty()) {
        return;
    }
    const std::optional<QList<ListedRegistration>> registrations = AskRegistrations();
    if (!registrations) {
        return;
    }
    // Whole cache folders go first, so the second step has just the lists in the remaining folders
    // to look at. Both steps use one answer of the query and so agree on what is registered.
    RemoveCachesOfUnregisteredRemovals(cacheRoot, *registrations);
    RemoveStaleFileLists(cacheRoot, ListsOf(cacheRoot, *registrations));
}

} // namespace ZolvaInstaller::InstallUnits
