#pragma once

#include <cstddef>
#include <string>

struct archive;

namespace ZolvaInstaller::Core::Archive {

// Throws CoreException "<operation> failed with: <result>; <detail>" when a
// libarchive call gave another result than the expected one. A null detail
// leaves the text after "; " empty.
void verifyReturn(int result, int expected, const char* operation, const char* detail);

// The whole data of the entry the read handle stands on, blocks appended in
// the order they are read. Throws CoreException when a block cannot be read
// or the data grows beyond `limit` bytes.
std::string decodeEntry(archive* handle, std::size_t limit = std::string().max_size());

}  // namespace ZolvaInstaller::Core::Archive
