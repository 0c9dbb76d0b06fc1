#include "core/platform/runnable_memory_file.h"

#include <cerrno>
#include <sys/mman.h>

#ifndef MFD_EXEC
#define MFD_EXEC 0x0010U
#endif

namespace ZolvaInstaller::Core::Platform {

int CreateRunnableMemoryFile(const char* name)
{
    // Systems that know the flag make memory files without execute
    // permission by default, or refuse to make runnable ones; older ones do
    // not know it and make every memory file runnable.
    int file = ::memfd_create(name, MFD_CLOEXEC | MFD_EXEC);
    if (file < 0 && errno == EINVAL) {
        file = ::memfd_create(name, MFD_CLOEXEC);
    }
    return file;
}

} // namespace ZolvaInstaller::Core::Platform
