#pragma once

#include "stowkeeper/real_action.h"

#include <QString>

namespace ZolvaInstaller::Stowkeeper {

// "RealAction::<name>", or "RealAction::Unknown" for a value outside the list.
QString GetRealActionName(RealAction realAction);

} // namespace ZolvaInstaller::Stowkeeper
