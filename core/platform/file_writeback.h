#pragma once

#include <cstdint>

namespace ZolvaInstaller::Core::Platform {

// Asks the system to start writing a range of an open file to disk now,
// without waiting for it, so that a later sync of the file has less left to
// do. Does nothing where the system offers no such request.
void StartWriteback(int fileDescriptor, std::int64_t offset, std::int64_t length);

} // namespace ZolvaInstaller::Core::Platform
