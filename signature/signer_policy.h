#pragma once

#include <string>
#include <vector>

typedef struct x509_st X509;

namespace pkcs7internal {

// Who may sign, beyond chaining to a trusted root: a certificate issued for
// code signing (and, when it has a key usage, for digital signatures), valid
// already, whose subject organisation is one this build trusts. Without it,
// anyone holding any certificate from one of the public roots could sign.
class SignerPolicy {
public:
    // The organisations set when the library was built.
    static const std::vector<std::string>& TrustedOrganizations();
    // True when the certificate may sign; otherwise `reason` names
    // the rule that failed.
    static bool Accepts(X509* certificate, std::string& reason);
};

}  // namespace pkcs7internal
