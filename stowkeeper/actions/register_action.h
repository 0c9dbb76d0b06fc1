#pragma once

#include "stowkeeper/actions/base_action.h"

namespace ZolvaInstaller::Stowkeeper {

// Records the installed package in the cache database: a product package
// as a product, any other package as a component of the run's product, in
// the run's installation directory. One transaction: either every row of
// the registration is written or none; rows that exist already stay.
class RegisterAction : public BaseAction {
public:
    using BaseAction::BaseAction;
    void Execute() override;
};

} // namespace ZolvaInstaller::Stowkeeper
