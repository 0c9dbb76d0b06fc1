/*
 * Decides whether a certificate may act as a signer, apart from any chain check. Accepts tests
 * extensions, usages, start date and organisation in that order, stops at the first failure and
 * puts it into the reason. The organisation must equal an entry of a list compiled into the build,
 * which is split into names on first use and then shared by all calls.
 */
#include "signature/signer_policy.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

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
    // The search resumes after the first hit, so a second organisation name makes the subject
    // ambiguous and is refused.
    if (index < 0 || X509_NAME_get_index_by_NID(subject, NID_organizationName, index) >= 0) {
        return false;
    }
    unsigned char* text = nullptr;
    // Converting to UTF-8 lets names compare equal whichever string type the certificate stores
    // them in. OpenSSL allocates the text, which is freed after copying.
    const int length = ASN1_STRING_to_UTF8(&text, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, index)));
    if (length < 0) {
        return false;
    }
    organization.assign(reinterpret_cast<char*>(text), static_cast<size_t>(length));
    OPENSSL_free(text);
    return true;
}

// The time as OpenSSL prints it ("Jan  1 00:00:00 2030 GMT").
std::string TimeText(const ASN1_TIME* time)
{
    if (time == nullptr) {
        return "(no date)";
    }
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (!bio || ASN1_TIME_print(bio.get(), time) != 1) {
        return "(unreadable date)";
    }
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return length > 0 ? std::string(data, static_cast<size_t>(length)) : std::string("(unreadable date)");
}

}  // namespace

// The list has one name per line: "A", an empty line and "B" give two entries. Dropping empty
// names also means that a certificate with an empty organisation can never match. Names are not
// trimmed, so stray spaces count.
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
    const uint32_t flags = X509_get_extension_flags(certificate);
    const bool hasExtendedKeyUsage = (flags & EXFLAG_XKUSAGE) != 0;
    // The flag has to be tested as well, because OpenSSL reports all usage bits as set when the
    // extension is absent. A certificate that lists only the "any" usage is refused too, since
    // that is a separate bit.
    if (!hasExtendedKeyUsage || (X509_get_extended_key_usage(certificate) & XKU_CODE_SIGN) == 0) {
        reason = "No code-signing usage: the signer certificate is not issued for code signing.";
        return false;
    }
    // Unlike the extended usage, a missing key usage extension is accepted, as it places no limit
    // on the key.
    if ((flags & EXFLAG_KUSAGE) != 0 && (X509_get_key_usage(certificate) & KU_DIGITAL_SIGNATURE) == 0) {
        reason = "No digital-signature usage: the signer certificate's key usage does not allow signing.";
        return false;
    }
    // An expired signer still counts (a signature outlives its certificate),
    // one that is not valid yet does not.
    const ASN1_TIME* notBefore = X509_get0_notBefore(certificate);
    // The comparison is negative for a past date, positive for a future one and 0 on error, so an
    // unreadable date is refused as well.
    if (notBefore == nullptr || X509_cmp_current_time(notBefore) >= 0) {
        reason = "Not yet valid: the signer certificate is valid only from " + TimeText(notBefore) + ".";
        return false;
    }
    std::string organization;
    if (!SubjectOrganization(certificate, organization)) {
        reason = "Organisation not trusted: the signer certificate does not name exactly one organisation.";
        return false;
    }
    const auto& trusted = TrustedOrganizations();
    // The match is exact, including case and punctuation.
    if (std::find(trusted.begin(), trusted.end(), organization) == trusted.end()) {
        reason = "Organisation not trusted: the signer organisation '" + organization + "' is not trusted.";
        return false;
    }
    return true;
}

}  // namespace pkcs7internal
