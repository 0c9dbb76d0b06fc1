#pragma once

#include <cstddef>

namespace pkcs7internal {

constexpr size_t trustedRootCount = 4;

// PEM texts of the roots every signer's chain must lead to, in store order.
extern const char* const trustedRootCertificates[trustedRootCount];

// The PEM certificates of the build option ZOLVA_SIGNATURE_EXTRA_ROOTS, one
// after the other, joining the store after the built-in roots; empty when
// the build names none.
extern const char* const extraTrustedRootCertificates;

} // namespace pkcs7internal
