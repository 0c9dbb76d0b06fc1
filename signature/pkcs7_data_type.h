#pragma once

// The PKCS#7 data content type, 1.2.840.113549.1.7.1, as a DER element
// (tag, length, identifier bytes).
inline constexpr unsigned char pkcs7DataElement[] = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86,
                                                     0xF7, 0x0D, 0x01, 0x07, 0x01};
inline constexpr unsigned pkcs7DataIdentifierOffset = 2;
