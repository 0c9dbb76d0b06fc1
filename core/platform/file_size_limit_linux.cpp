/*
 * Reads the soft limit, the one the kernel enforces; a failed query counts as unlimited.
 */
#include "core/platform/file_size_limit.h"

#include <sys/resource.h>

namespace ZolvaInstaller::Core::Platform {

std::optional<quint64> FileSizeLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return std::nullopt;
    }
    return quint64(limit.rlim_cur);
}

} // namespace ZolvaInstaller::Core::Platform
