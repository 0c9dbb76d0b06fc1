#pragma once

#include "stowkeeper/actions/base_action.h"

namespace ZolvaInstaller::Stowkeeper {

// Repairs the installed package; the cache database is not touched.
class RepairAction : public BaseAction {
public:
    using BaseAction::BaseAction;

    void Execute() override;
};

} // namespace ZolvaInstaller::Stowkeeper
