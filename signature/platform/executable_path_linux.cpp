/*
 * Finds the running program by reading the target of the /proc/self/exe link.
 */
#include "signature/platform/executable_path.h"

#include <unistd.h>

#include <vector>

namespace signature_platform {

std::string ExecutablePath()
{
    std::vector<char> buffer(4096);
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink cuts a long target silently and adds no terminator, so a result that fills all 4096
    // bytes counts as truncated.
    if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) {
        return {};
    }
    return std::string(buffer.data(), static_cast<size_t>(length));
}

}  // namespace signature_platform
