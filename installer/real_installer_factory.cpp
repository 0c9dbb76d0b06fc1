/*
 * Builds the concrete Installer and hands its ownership to the caller, who sees only the
 * interface.
 */
#include "installclient/facade/installer.h"
#include "installer/installer_factory_p.h"

namespace ZolvaInstaller::InstallClient {

std::unique_ptr<IInstaller> CreateRealInstaller(const QString& installerManifestPath)
{
    return std::make_unique<Installer>(installerManifestPath);
}

} // namespace ZolvaInstaller::InstallClient
