/*
 * Lets GoogleTest print versions and ranges in failed checks as readable text, through PrintTo
 * overloads found by argument-dependent lookup.
 */
#pragma once

#include "core/version.h"
#include "core/version_range.h"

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
