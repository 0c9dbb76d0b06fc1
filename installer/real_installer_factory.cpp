#include "core/core_exception.h"
#include "installclient/facade/i_installer.h"
#include "installer/installer_factory_p.h"

namespace ZolvaInstaller::InstallClient {

std::unique_ptr<IInstaller> CreateRealInstaller(const QString& installerManifestPath)
{
    throw Core::InvalidOperationException(
        QString("<Installer>: the installer facade for '%1' is not available yet.").arg(installerManifestPath));
}

} // namespace ZolvaInstaller::InstallClient
