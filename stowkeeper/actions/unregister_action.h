#pragma once

#include "stowkeeper/actions/base_action.h"

namespace ZolvaInstaller::Stowkeeper {

// Removes the package's registration from the cache database: a product's
// own registration, or the component's under the run's product (under every
// product that owns it in force mode).
class UnregisterAction : public BaseAction {
public:
    using BaseAction::BaseAction;
    void Execute() override;
};

} // namespace ZolvaInstaller::Stowkeeper
