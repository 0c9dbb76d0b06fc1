/*
 * Adds includes and back-end packages to the installer's self-description, with a separate repeat
 * check for each list. The shared pointers are passed on without a move because the warning still
 * reads the id and version from them.
 */
#include "datamodel/documents/installer_manifest.h"

#include "core/log/log.h"

namespace ZolvaInstaller::DataModel {

void InstallerManifest::PushBackInclude(std::shared_ptr<ManifestReference> reference)
{
    if (!includes.AppendUnique(reference, ListMatch::SameVersion())) {
        Core::Log::LogWarning(QStringLiteral("<InstallerManifest::PushBackInclude>. InstallerManifest [%1] already has "
                                             "Include [%2] with version [%3]")
                                  .arg(GetId(), reference->GetId(), reference->GetVersion().ToString()));
    }
}

void InstallerManifest::PushBackPackage(std::shared_ptr<StowkeeperManifest> package)
{
    // The list holds Manifest pointers, so the package is converted first. Both pointers own the
    // same object, and its StowkeeperManifest data stays reachable through a cast.
    const std::shared_ptr<Manifest> header = package;
    if (!packages.AppendUnique(header, ListMatch::SameVersion())) {
        Core::Log::LogWarning(QStringLiteral("<InstallerManifest::PushBackPackage>. InstallerManifest [%1] already has "
                                             "Package [%2] with version [%3]")
                                  .arg(GetId(), package->GetId(), package->GetVersion().ToString()));
    }
}

} // namespace ZolvaInstaller::DataModel
