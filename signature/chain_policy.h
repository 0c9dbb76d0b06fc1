#pragma once

#include <string>

typedef struct x509_st X509;
struct stack_st_X509;  // STACK_OF(X509)

namespace pkcs7internal {

// What every certificate of a verified chain must meet, beyond leading to a
// trusted root: RSA keys of at least 2048 bits, certificates below the root
// signed with a digest stronger than MD5 and SHA-1, and certificate
// authorities whose extended key usage (when they have one) allows code
// signing. Without these a chain of a trusted root could be forged or used
// for what it was never issued for.
class ChainPolicy {
public:
    static constexpr int minimumRsaBits = 2048;

    // `chain` runs from the signer to the root. True when every certificate
    // meets the rules; otherwise `reason` names the certificate and the rule.
    static bool Accepts(stack_st_X509* chain, std::string& reason);
    // The certificate's subject common name, for messages.
    static std::string CommonName(X509* certificate);
};

}  // namespace pkcs7internal
