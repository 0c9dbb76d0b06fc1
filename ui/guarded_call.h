#pragma once

#include "core/core_exception.h"
#include "core/log/log.h"

#include <exception>
#include <type_traits>
#include <utility>

namespace ZolvaInstaller::InstallClient::UI {

// Runs `body` and returns its result. An exception that would otherwise
// leave a QML call or an event-loop slot (and end the program there) is
// logged as one error line, "<`owner`>: `operation` failed: <reason>", and
// the call answers the value-initialised result instead: false, 0, an empty
// text, address or list, the first enumerator.
template <class Body>
std::decay_t<std::invoke_result_t<Body>> GuardedCall(const char* owner, const char* operation, Body&& body) noexcept
{
    using Result = std::decay_t<std::invoke_result_t<Body>>;
    try {
        return std::forward<Body>(body)();
    } catch (const Core::CoreException& e) {
        Core::Log::LogError("<{}>: {} failed: {}", owner, operation, e.GetReason());
    } catch (const std::exception& e) {
        Core::Log::LogError("<{}>: {} failed: {}", owner, operation, e.what());
    }
    if constexpr (!std::is_void_v<Result>) {
        return Result();
    }
}

// The same for a call on `target`, which may be missing: then the error line
// reads "<`owner`>: `operation` failed: there is no `targetName`".
template <class Target, class Body>
std::decay_t<std::invoke_result_t<Body, Target&>>
GuardedCallOn(const char* owner, const char* operation, const char* targetName, Target* target, Body&& body) noexcept
{
    using Result = std::decay_t<std::invoke_result_t<Body, Target&>>;
    if (!target) {
        Core::Log::LogError("<{}>: {} failed: there is no {}", owner, operation, targetName);
        if constexpr (!std::is_void_v<Result>) {
            return Result();
        } else {
            return;
        }
    }
    return GuardedCall(owner, operation, [&]() -> decltype(auto) { return body(*target); });
}

} // namespace ZolvaInstaller::InstallClient::UI
