#pragma once

#include <QString>

namespace ZolvaInstaller::InstallClient {

// "<root>/<object id>", a package's copy in the installer cache, when that
// names a folder directly below an absolute cache location; otherwise empty
// after the warning `refusal` (its %1 the object id) with the reason.
QString InstallerCacheCopyFolder(const QString& root, const QString& objectId, const QString& refusal);

// Deletes the package's copy in the installer cache, as the end of the
// product's removal does. A copy that cannot be named or removed stays (the
// reason is logged); never throws.
void RemoveInstallerCacheCopy(const QString& root, const QString& objectId);

} // namespace ZolvaInstaller::InstallClient
