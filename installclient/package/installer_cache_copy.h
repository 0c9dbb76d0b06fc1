#pragma once

#include <QList>
#include <QString>

namespace ZolvaInstaller::InstallClient {

// "<root>/<object id>", a package's copy in the installer cache, when that
// names a folder directly below an absolute cache location; otherwise empty
// after the warning `refusal` (its %1 the object id) with the reason.
QString InstallerCacheCopyFolder(const QString& root, const QString& objectId, const QString& refusal);

// Deletes the package's copy in the installer cache, as the end of the
// removal of its product (object id `productObjectId`) does. The copy first
// takes the name "<product's object id>.removing" beside it, in one step:
// until then it is whole, and from then on that name alone tells a later run
// whose removal was cut short inside the deletion, whatever the deletion had
// taken (the package manifest and the state manifest go with the rest).
// Without a product the copy is deleted where it is. A copy that cannot be
// named or removed stays (the reason is logged); never throws.
void RemoveInstallerCacheCopy(const QString& root, const QString& objectId, const QString& productObjectId);

// Whether an entry of the installer cache of this name is a copy whose
// deletion began: no package to load, the rest of a removal.
bool IsCopyBeingRemoved(const QString& fileName);

// A copy whose deletion a removal began and did not end.
struct CopyBeingRemoved {
    QString folder;
    QString productObjectId; // of the product whose removal deleted it
};

// The copies directly below the installer cache whose deletion began (this
// user's own folders, never links), by name.
QList<CopyBeingRemoved> CopiesBeingRemoved(const QString& root);

// Ends the deletion of such a copy; whether nothing of it is left. Never
// throws.
bool FinishCopyRemoval(const CopyBeingRemoved& copy);

} // namespace ZolvaInstaller::InstallClient
