#pragma once

#include <cstdint>
#include <vector>

namespace soapWrap {

// A view of bytes handed between the parts of the signature library. It owns
// nothing: whoever made the bytes keeps them alive while the view is used.
struct Binary {
    const unsigned char* data = nullptr;
    uint64_t length = 0;
};

// Bytes the library creates and hands to its caller.
using Bytes = std::vector<unsigned char>;

inline Binary View(const Bytes& bytes)
{
    return Binary{bytes.data(), bytes.size()};
}

}  // namespace soapWrap
