#pragma once

#include "stowkeeper/actions/base_action.h"

namespace ZolvaInstaller::Stowkeeper {

// Removes the package, then its registration; a removal that fails keeps
// the package registered.
class RemoveAction : public BaseAction {
public:
    using BaseAction::BaseAction;

    void Execute() override;
};

} // namespace ZolvaInstaller::Stowkeeper
