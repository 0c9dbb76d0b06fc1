#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

// Which of the file lists kept in a unified-packages cache belong to
// registered packages. A removal unregisters its package before it removes
// the package's cache folder; one cut short in between leaves the package's
// file list, and that list must neither keep files of other packages from
// their removal nor stay for ever.
namespace ZolvaInstaller::InstallUnits {

// A registration as the file lists see it: the package's folder name in the
// unified-packages cache (its object id), its installation folder and the
// object id of the product that owns it there (empty for a product's own
// registration).
struct ListedRegistration {
    QString packageFolderName;
    QString installationFolder;
    QString productObjectId;
};
using RegistrationsQuery = std::function<QList<ListedRegistration>()>;

// Makes the registrations of this process's database decide which file lists
// count (process-wide, like the scratch folder: one back-end run per
// process). Without a query every list counts.
void UseRegistrationsOfFileLists(RegistrationsQuery query);

// The lists below `cacheRoot` (clean and absolute) that belong to a
// registration: the list of each registered installation folder, and the
// earlier single list of a package registered anywhere. Nothing when no
// query is set or it fails: every list counts then.
std::optional<QSet<QString>> RegisteredFileLists(const QString& cacheRoot);

// The products each list of an installation folder below `cacheRoot` (clean
// and absolute) is registered for, by the list's clean path. Nothing when no
// query is set or it fails.
std::optional<QHash<QString, QSet<QString>>> ProductsOfFileLists(const QString& cacheRoot);

// What removals cut short after their unregistration left below `cacheRoot`
// (all of it this program's own) goes: the file lists of no registration
// with the records kept beside them, and the whole cache folder of a package
// that is registered nowhere and holds the note of a removal (the removal's
// last steps, the removal of its caches, were all that was left). Nothing
// without a registrations query, or when the query fails.
void RemoveLeftoversOfUnregisteredPackages(const QString& cacheRoot);

} // namespace ZolvaInstaller::InstallUnits
