#include "core/platform/file_writeback.h"

#include <fcntl.h>

namespace ZolvaInstaller::Core::Platform {

void StartWriteback(int fileDescriptor, std::int64_t offset, std::int64_t length)
{
    // Only a hint: a failure leaves the work to the later sync.
    ::sync_file_range(fileDescriptor, offset, length, SYNC_FILE_RANGE_WRITE);
}

} // namespace ZolvaInstaller::Core::Platform
