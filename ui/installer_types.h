#pragma once

namespace ZolvaInstaller::InstallClient::UI {

// Makes the installer's value types known to the meta-object system under the
// names the window's signals use, and exposes the enumerations to QML as the
// module "Zolva.InstallerEnums" 1.0 (for example `InstallMode.Install`,
// `ExecutionStatus.Cancel`). The graphical start-up and the QML tests call it
// once before the first QML file loads; later calls do nothing.
void RegisterInstallerTypes();

} // namespace ZolvaInstaller::InstallClient::UI
