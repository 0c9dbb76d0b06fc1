#pragma once

#include <cstddef>

namespace pkcs7internal {

constexpr size_t trustedRootCount = 4;

// PEM texts of the roots every signer's chain must lead to, in store order.
extern const char* const trustedRootCertificates[trustedRootCount];

}  // namespace pkcs7internal
