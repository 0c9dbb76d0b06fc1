#pragma once

#include <limits>

#include <QtGlobal>

namespace ZolvaInstaller::Core::Utils {

// The sum of two byte counts, held at the type's bounds rather than wrapping
// around: a sum that cannot be represented must never read as a small one.
inline qint64 SaturatingAdd(qint64 first, qint64 second)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(first, second, &sum)) {
        return second > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    }
    return sum;
}

} // namespace ZolvaInstaller::Core::Utils
