/*
 * After a removal, passes folders that are still on disk to the packages whose files keep them.
 * The candidates are the lists elsewhere in the cache with the same file name, which means the
 * same installation folder, narrowed to shared products when registrations are available. For each
 * one, the kept folders that hold its listed paths are merged into its created-folders record,
 * which is rewritten only when it gains something. The removal must have finished its deletions
 * first, because what still exists decides what is handed over.
 */
#include "stowkeeper/installunits/folder_handover_p.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/log/log.h"
#include "stowkeeper/installunits/file_list_naming.h"
#include "stowkeeper/installunits/installed_entries_p.h"
#include "stowkeeper/installunits/registered_file_lists.h"
#include "stowkeeper/installunits/unit_paths_p.h"
#include "stowkeeper/utils/string_list.h"

#include <QFileInfo>
#include <QHash>
#include <QList>

#include <algorithm>
#include <optional>

namespace ZolvaInstaller::InstallUnits {

namespace {

// The folders of `kept` that hold a path the list names.
QSet<QString> HoldingListedPaths(const QString& list, const QList<QString>& kept)
{
    Core::Utils::StringList entries;
    try {
        entries.LoadFromFile(list);
    } catch (const Core::CoreException& e) {
        Core::Log::LogWarning(QString("Cannot read the file list '%1': %2").arg(list, e.GetReason()));
        // An empty result makes the caller leave this list's record as it is.
        return {};
    }
    QSet<QString> holding;
    for (const QString& entry : std::as_const(entries)) {
        const QString path = CleanAbsolutePath(entry);
        for (const QString& folder : kept) {
            // Nested folders all count: an entry "/opt/a/share/x" marks both "/opt/a" and
            // "/opt/a/share", so the later removal can take the whole chain.
            if (IsBelow(folder, path)) {
                holding.insert(folder);
            }
        }
        // Every kept folder is already matched, so the remaining entries cannot add anything. The
        // caller passes at least one folder.
        if (holding.size() == kept.size()) {
            break;
        }
    }
    return holding;
}

} // namespace

void HandOverKeptFolders(const QString& listFile, const QSet<QString>& madeFolders)
{
    // A list of the earlier single name does not tell its installation
    // folder; its neighbours of that name may be of any folder.
    const QString name = QFileInfo(listFile).fileName();
    if (name == Core::fileListCacheFileName) {
        return;
    }
    QList<QString> kept;
    for (const QString& folder : madeFolders) {
        // Folders the removal already took are dropped here; only those left behind need a new
        // owner.
        if (IsFolder(folder)) {
            kept.append(folder);
        }
    }
    if (kept.isEmpty()) {
        return;
    }
    std::sort(kept.begin(), kept.end());
    const QString own = CleanAbsolutePath(listFile);
    // From "<root>/<package>/filelist-<digits>.cache", the first parent is the package folder and
    // the second the cache root.
    const QString cacheRoot = ParentOf(ParentOf(own));
    // Only to the units of the products this package is registered for.
    const std::optional<QHash<QString, QSet<QString>>> products = ProductsOfFileLists(cacheRoot);
    const QSet<QString> ownProducts = products ? products->value(own) : QSet<QString>();
    // Registrations exist but name no product for this list, so no other list could share one.
    if (products && ownProducts.isEmpty()) {
        return;
    }
    for (const QFileInfo& list : FileListsBelow(cacheRoot)) {
        const QString path = CleanAbsolutePath(list.filePath());
        if (path == own || list.fileName() != name || (products && !products->value(path).intersects(ownProducts))) {
            continue;
        }
        const QString recordFile = CreatedFoldersFileOf(path);
        std::optional<QSet<QString>> record = LoadCreatedFolders(recordFile);
        // No record is different from an empty one: an empty record can gain folders, a missing
        // one must not be created.
        if (!record) {
            continue;
        }
        const QSet<QString> holding = HoldingListedPaths(path, kept);
        // Also true when nothing is held, since an empty set is contained in any record.
        if (record->contains(holding)) {
            continue;
        }
        for (const QString& folder : holding) {
            if (!record->contains(folder)) {
                Core::Log::LogInfo(
                    QString("The folder '%1' is kept by files of '%2'; their removal takes it once it is empty.")
                        .arg(folder, path));
            }
        }
        record->unite(holding);
        // A set has no fixed order; sorting gives the same file for the same folders.
        QList<QString> sorted(record->cbegin(), record->cend());
        std::sort(sorted.begin(), sorted.end());
        // Caught for each list, so one failed write does not keep the others from getting their
        // folders.
        try {
            SaveCreatedFolders(recordFile, sorted);
        } catch (const Core::CoreException& e) {
            Core::Log::LogWarning(
                QString("The folders that '%1' keeps stay after its removal: %2").arg(path, e.GetReason()));
        }
    }
}

} // namespace ZolvaInstaller::InstallUnits
