// DER length and tag readers on random bytes: every answer must stay inside
// the bytes given, and every refusal must be one of the library's errors.

#include "signature/asn1_builder.h"
#include "signature/library_exceptions.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        uint8_t lengthBytes = 0;
        const uint64_t content = asn::ASN1Builder::GetASNTagSize(data, size, lengthBytes);
        if (lengthBytes > 4 || 2u + lengthBytes > size) {
            std::abort();
        }
        const unsigned char* inside = asn::ASN1Builder::DiveIntoTag(data, size);
        if (inside != data + 2 + lengthBytes) {
            std::abort();
        }
        const unsigned char* past = asn::ASN1Builder::JumpOverTag(data, size);
        if (past > data + size || static_cast<uint64_t>(past - data) != 2 + lengthBytes + content) {
            std::abort();
        }
    } catch (const NotSupportedException&) {
    } catch (const Pkcs7InnerException&) {
    }
    return 0;
}
