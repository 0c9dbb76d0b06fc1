#pragma once

#include "core/log/log.h"

namespace ZolvaInstaller::Core {

// Whether a message of `type` would be written now: the log it goes to is
// open and the level lets the type through. Code that logs often can skip
// building texts that would be dropped.
bool IsLogged(Log::MessageType type, bool toUserLog = false);

} // namespace ZolvaInstaller::Core
