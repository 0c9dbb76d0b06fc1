#include "core/platform/user_home.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace ZolvaInstaller::Core::Platform {

namespace {
constexpr std::size_t kLargestEntry = 1 << 20;
} // namespace

QString RealUserHomeFolder()
{
    // The reentrant form: callers may run on any thread.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0) {
        size = 16384;
    }
    std::vector<char> buffer(static_cast<std::size_t>(size));
    passwd entry{};
    passwd* found = nullptr;
    int status = 0;
    while ((status = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < kLargestEntry) {
        buffer.resize(buffer.size() * 2);
    }
    if (status != 0 || found == nullptr || found->pw_dir == nullptr) {
        return QString();
    }
    return QString::fromUtf8(found->pw_dir);
}

} // namespace ZolvaInstaller::Core::Platform
