#pragma once

#include <string>
#include <sys/types.h>

namespace signature_platform {

// Opens (creating when needed) a file for writing, waits for an exclusive
// advisory lock on it and only then empties it. New files get `mode` reduced
// by the process's file-creation mask. Returns the descriptor, or -1 with
// errno set.
int OpenExclusiveForWriting(const std::string& path, mode_t mode);

}  // namespace signature_platform
