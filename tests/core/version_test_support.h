#pragma once

#include "core/core_exception.h"
#include "core/version.h"
#include "core/version_range.h"

#include <functional>
#include <ostream>

namespace ZolvaInstaller::Core {

inline void PrintTo(const Version& value, std::ostream* out)
{
    *out << value.ToString().toStdString();
}

inline void PrintTo(const VersionRange& value, std::ostream* out)
{
    *out << value.ToString().toStdString();
}

} // namespace ZolvaInstaller::Core

namespace ZolvaInstaller::Testing {

// The reason of the LogicErrorException that `action` throws, or a note that
// it threw none.
inline QString FailureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Core::LogicErrorException& e) {
        return e.GetReason();
    }
    return "<no exception>";
}

} // namespace ZolvaInstaller::Testing
