#pragma once

#include "stowkeeper/actions/base_action.h"

namespace ZolvaInstaller::Stowkeeper {

// Installs the package: validation, the unit, its caches and integrations,
// and last its registration in the cache database (inside the sequence, so a
// failed registration rolls the installation back).
class InstallAction : public BaseAction {
public:
    using BaseAction::BaseAction;

    void Execute() override;
};

} // namespace ZolvaInstaller::Stowkeeper
