#pragma once

#include "core/core_exception.h"

#include <QString>

#include <functional>

namespace ZolvaInstaller::Testing {

// The reason of the CoreException the call throws; empty when none.
inline QString FailureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Core::CoreException& e) {
        return e.GetReason();
    }
    return QString();
}

} // namespace ZolvaInstaller::Testing
