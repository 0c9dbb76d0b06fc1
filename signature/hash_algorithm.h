#pragma once

#include <cstdint>

namespace soapWrap {

// Digest algorithms of the signature library. 6 exists only as a type
// name; 7 means "no algorithm yet".
enum HashAlgorithm : int32_t {
    SHA1 = 0,
    MD5 = 1,
    SHA224 = 2,
    SHA256 = 3,
    SHA384 = 4,
    SHA512 = 5,
    PEHeaderHash = 6,
    NoHashAlgorithm = 7,
};

}  // namespace soapWrap
