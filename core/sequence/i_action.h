#pragma once

namespace ZolvaInstaller::Core::Sequence {

// An action object that builds and runs an execution sequence.
class IAction {
public:
    virtual void Execute() = 0;
    virtual ~IAction() = default;
};

} // namespace ZolvaInstaller::Core::Sequence
