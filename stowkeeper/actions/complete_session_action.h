#pragma once

#include "stowkeeper/actions/base_action.h"

namespace ZolvaInstaller::Stowkeeper {

// Runs the deferred work of a session: the IDE work first, then the
// deferred custom actions.
class CompleteSessionAction : public BaseAction {
public:
    using BaseAction::BaseAction;

    void Execute() override;
};

} // namespace ZolvaInstaller::Stowkeeper
