#include "core/archive/archive_reading_p.h"

#include "core/core_exception.h"

#include <QString>

#include <archive.h>

namespace ZolvaInstaller::Core::Archive {

void verifyReturn(int result, int expected, const char* operation, const char* detail)
{
    if (result == expected) {
        return;
    }
    throw CoreException(QString("%1 failed with: %2; %3")
                            .arg(QString::fromUtf8(operation), QString::number(result),
                                 detail ? QString::fromUtf8(detail) : QString()));
}

std::string decodeEntry(archive* handle, std::size_t limit)
{
    std::string data;
    for (;;) {
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int result = archive_read_data_block(handle, &block, &size, &offset);
        if (result == ARCHIVE_EOF) {
            return data;
        }
        verifyReturn(result, ARCHIVE_OK, "extract_to_memory::archive_read_data", archive_error_string(handle));
        if (size > limit - data.size()) {
            throw CoreException(QString("extract_to_memory: the uncompressed data is larger than the limit of %1 bytes")
                                    .arg(QString::number(limit)));
        }
        data.append(static_cast<const char*>(block), size);
    }
}

}  // namespace ZolvaInstaller::Core::Archive
