// Random texts as version ranges: no crash, and a range prints back to an
// equal range with the same text.

#include "core/core_exception.h"
#include "core/version_range.h"

#include <cstddef>
#include <cstdint>

using ZolvaInstaller::Core::LogicErrorException;
using ZolvaInstaller::Core::Version;
using ZolvaInstaller::Core::VersionRange;

namespace {

void Check(bool condition)
{
    if (!condition) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const VersionRange range(text);
        const QString printed = range.ToString();
        const VersionRange again(printed);
        Check(again == range);
        Check(again.ToString() == printed);
        Check(again.IsNull() == range.IsNull());
        const Version lower = range.GetMinimalVersion();
        const Version upper = range.GetMaximalVersion();
        Check(lower <= upper);
        // An excluded lowest version prints as an open side, which takes the
        // lowest version in; every other version matches as before.
        if (!lower.IsMinimal()) {
            Check(range.MatchRange(lower) == again.MatchRange(lower));
        }
        Check(range.MatchRange(upper) == again.MatchRange(upper));
        // A written bound belongs to the range exactly when it is included.
        if (!lower.IsMinimal()) {
            Check(range.MatchRange(lower) == range.IsMinimalVersionIncluded());
        }
        if (!upper.IsMaximal()) {
            Check(range.MatchRange(upper) == range.IsMaximalVersionIncluded());
        }
    } catch (const LogicErrorException&) {
    }
    return 0;
}
