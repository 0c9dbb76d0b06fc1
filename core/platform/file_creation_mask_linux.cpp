/*
 * Sets the process's umask in two steps, because umask tells the old mask only by replacing it.
 */
#include "core/platform/file_creation_mask.h"

#include <sys/stat.h>

namespace ZolvaInstaller::Core::Platform {

unsigned ApplyFileCreationMask(bool writesMachineState)
{
    constexpr mode_t noWriteForOthers = S_IWGRP | S_IWOTH;
    const mode_t inherited = umask(noWriteForOthers);
    // An inherited 077 stays 077, while 002 becomes 022.
    const mode_t wanted = writesMachineState ? noWriteForOthers : (inherited | noWriteForOthers);
    umask(wanted);
    return wanted;
}

}  // namespace ZolvaInstaller::Core::Platform
