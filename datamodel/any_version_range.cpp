/*
 * Builds the widest version range once, on the first call, and hands out references that stay
 * valid until program exit.
 */
#include "datamodel/any_version_range.h"

#include <limits>

namespace ZolvaInstaller::DataModel {

const Core::VersionRange& AnyVersionRange()
{
    constexpr int largest = std::numeric_limits<int>::max();
    static const Core::VersionRange any(
        Core::Version(), Core::Version(largest, largest, largest, largest, QString(), QString()), true, true);
    return any;
}

} // namespace ZolvaInstaller::DataModel
