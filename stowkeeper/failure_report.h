#pragma once

#include <QStringList>

namespace ZolvaInstaller::Core {
class CoreException;
}

namespace ZolvaInstaller::Stowkeeper {

// What a failed run tells the user on standard error after "Error: <reason>":
// for a failed step sequence the first step that failed and its reason, then
// each step whose rollback failed and why (what it changed may be left), for
// a cache database that another process holds that it is in use, and last
// the path of the run's log, which has the rest.
QStringList FailureDetails(const Core::CoreException& failure);

} // namespace ZolvaInstaller::Stowkeeper
