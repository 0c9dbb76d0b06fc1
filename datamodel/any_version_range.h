#pragma once

#include "core/version_range.h"

namespace ZolvaInstaller::DataModel {

// The range from the lowest version to 2147483647.2147483647.2147483647.2147483647,
// both included: it matches every version and is the default of the data
// model's version ranges. Not the null range, which matches none.
const Core::VersionRange& AnyVersionRange();

} // namespace ZolvaInstaller::DataModel
