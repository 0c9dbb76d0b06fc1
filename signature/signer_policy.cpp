#include "signature/signer_policy.h"

#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <memory>
#include <sstream>

#ifndef ZOLVA_SIGNATURE_TRUSTED_ORGANIZATIONS
#error "the build names the trusted organisations"
#endif

namespace pkcs7internal {

namespace {

// The one organisation name of the subject; empty when there is none or more than one.
bool SubjectOrganization(X509* certificate, std::string& organization)
{
    const X509_NAME* subject = X509_get_subject_name(certificate);
    const int index = X509_NAME_get_index_by_NID(subject, NID_organizationName, -1);
    if (index < 0 || X509_NAME_get_index_by_NID(subject, NID_organizationName, index) >= 0) {
        return false;
    }
    unsigned char* text = nullptr;
    const int length = ASN1_STRING_to_UTF8(&text, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, index)));
    if (length < 0) {
        return false;
    }
    organization.assign(reinterpret_cast<char*>(text), static_cast<size_t>(length));
    OPENSSL_free(text);
    return true;
}

}  // namespace

const std::vector<std::string>& SignerPolicy::TrustedOrganizations()
{
    static const std::vector<std::string> organizations = [] {
        std::vector<std::string> names;
        std::istringstream list(ZOLVA_SIGNATURE_TRUSTED_ORGANIZATIONS);
        for (std::string name; std::getline(list, name);) {
            if (!name.empty()) {
                names.push_back(name);
            }
        }
        return names;
    }();
    return organizations;
}

bool SignerPolicy::Accepts(X509* certificate, std::string& reason)
{
    // The flags need the extensions decoded; a certificate whose extensions
    // cannot be decoded is refused.
    if (X509_check_purpose(certificate, -1, 0) != 1) {
        reason = "The signer certificate has invalid extensions.";
        return false;
    }
    const bool hasExtendedKeyUsage = (X509_get_extension_flags(certificate) & EXFLAG_XKUSAGE) != 0;
    if (!hasExtendedKeyUsage || (X509_get_extended_key_usage(certificate) & XKU_CODE_SIGN) == 0) {
        reason = "The signer certificate is not issued for code signing.";
        return false;
    }
    std::string organization;
    if (!SubjectOrganization(certificate, organization)) {
        reason = "The signer certificate does not name exactly one organisation.";
        return false;
    }
    const auto& trusted = TrustedOrganizations();
    if (std::find(trusted.begin(), trusted.end(), organization) == trusted.end()) {
        reason = "The signer organisation '" + organization + "' is not trusted.";
        return false;
    }
    return true;
}

}  // namespace pkcs7internal
