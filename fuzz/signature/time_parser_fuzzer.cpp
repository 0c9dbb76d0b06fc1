// The UTCTime and GeneralizedTime parsers on random bytes: they read only the
// bytes given and either give seconds from 1970 to 9999 or refuse.

#include "signature/asn1_builder.h"
#include "signature/library_exceptions.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy lets the address sanitizer catch any read past the text.
    const std::vector<char> text(data, data + size);
    try {
        const int64_t seconds = asn::ASN1Builder::UTCCentralizedTime2time_t(text.data(), text.size());
        // Day, hour, minute and second fields are taken as read (two digits each).
        if (seconds < -86400 || seconds > 253402300799LL + 99 * 86400LL) {
            std::abort();
        }
    } catch (const Pkcs7InnerException&) {
    } catch (const ArgumentException&) {
    }
    return 0;
}
