#pragma once

#include "installclient/facade/installer.h"
#include "installclient/installerstate/base_strategy.h"

#include <functional>

namespace ZolvaInstaller::InstallClient {

// What the tests look at of the active product's mode and graph load: the
// strategy of the mode, whether a load runs, and a fault the load meets
// first.
struct InstallerProductLoadInternals {
    static InstallerState::BaseStrategy* Strategy(const Installer& installer) { return installer.strategy.get(); }
    static bool LoadRunning(const Installer& installer) { return installer.productLoad.isRunning(); }
    static void SetLoadFault(Installer& installer, std::function<void()> fault)
    {
        installer.productLoadFault = std::move(fault);
    }
};

} // namespace ZolvaInstaller::InstallClient
