#pragma once

#include "core/log/log.h"

namespace ZolvaInstaller::Core {

// Whether a message of `type` would be written now: the log it goes to is
// open and the level lets the type through. Code that logs often can skip
// building texts that would be dropped.
bool IsLogged(Log::MessageType type, bool toUserLog = false);

// Writes the text that `makeText()` returns to the main log, calling it only
// when a line of `type` would be written.
template <class MakeText> void LogIfLogged(Log::MessageType type, const MakeText& makeText) noexcept
{
    try {
        if (IsLogged(type)) {
            Log::Instance().Message(type, false, QString(makeText()));
        }
    } catch (...) {
    }
}

} // namespace ZolvaInstaller::Core
