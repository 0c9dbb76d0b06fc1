#pragma once

namespace ZolvaInstaller::Stowkeeper {

// What a back-end run really does with its package, decided from the
// requested action and what the cache database records about the package.
enum class RealAction : int {
    None = 0,
    Install = 1,
    Repair = 2,
    Remove = 3,
    RegisterOnly = 4,
    UnRegisterOnly = 5,
    CompleteSession = 6,
};

} // namespace ZolvaInstaller::Stowkeeper
