/*
 * Walks a certificate chain from the signer to the root and stops at the first certificate that
 * breaks a rule, leaving a message that names it. For each certificate the order is extensions,
 * RSA key size, signature digest, then extended key usage; the first step must succeed before the
 * flags read in the last one mean anything.
 */
#include "signature/chain_policy.h"

#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdint>
#include <string>

namespace pkcs7internal {

namespace {

// Digests whose collisions can be made: a certificate signed with one can
// stand for another with the same digest.
bool IsBrokenDigest(int nid)
{
    return nid == NID_md2 || nid == NID_md4 || nid == NID_md5 || nid == NID_sha1 || nid == NID_md5_sha1;
}

std::string Quoted(X509* certificate)
{
    return "'" + ChainPolicy::CommonName(certificate) + "'";
}

}  // namespace

std::string ChainPolicy::CommonName(X509* certificate)
{
    const X509_NAME* subject = X509_get_subject_name(certificate);
    // Starting at -1 searches from the first entry, so a subject with several common names yields
    // the first. A missing entry gives a negative index.
    const int index = subject ? X509_NAME_get_index_by_NID(subject, NID_commonName, -1) : -1;
    if (index < 0) {
        return "(no common name)";
    }
    unsigned char* text = nullptr;
    const int length = ASN1_STRING_to_UTF8(&text, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, index)));
    // A negative length means the conversion failed and there is no text to free. On success
    // OpenSSL has allocated the buffer, which is copied by length and then released.
    if (length < 0) {
        return "(unreadable common name)";
    }
    std::string name(reinterpret_cast<char*>(text), static_cast<size_t>(length));
    OPENSSL_free(text);
    return name;
}

bool ChainPolicy::Accepts(stack_st_X509* chain, std::string& reason)
{
    const int count = chain ? sk_X509_num(chain) : 0;
    for (int i = 0; i < count; ++i) {
        X509* certificate = sk_X509_value(chain, i);
        const bool root = i == count - 1;
        // The extension flags need the extensions decoded.
        if (X509_check_purpose(certificate, -1, 0) != 1) {
            reason = "The certificate " + Quoted(certificate) + " has invalid extensions.";
            return false;
        }
        const EVP_PKEY* key = X509_get0_pubkey(certificate);
        // The size limit concerns RSA alone: a 1024-bit RSA key is refused, but a 256-bit elliptic
        // curve key is not measured against it.
        if (key != nullptr && EVP_PKEY_get_base_id(key) == EVP_PKEY_RSA && EVP_PKEY_get_bits(key) < minimumRsaBits) {
            reason = "Weak key: the certificate " + Quoted(certificate) + " has a " +
                     std::to_string(EVP_PKEY_get_bits(key)) + "-bit RSA key; at least " +
                     std::to_string(minimumRsaBits) + " bits are required.";
            return false;
        }
        int digest = NID_undef;
        // A root is trusted because it is in the trust store, not because of its signature on
        // itself, so its digest is not examined. In a chain of one certificate that certificate
        // counts as the root.
        if (!root && X509_get_signature_info(certificate, &digest, nullptr, nullptr, nullptr) == 1 &&
            IsBrokenDigest(digest)) {
            reason = "Weak certificate signature: the certificate " + Quoted(certificate) + " is signed with " +
                     OBJ_nid2sn(digest) + "; certificates below the root must be signed with SHA-256 or stronger.";
            return false;
        }
        const uint32_t flags = X509_get_extension_flags(certificate);
        // Index 0 is the signer, which this rule leaves out. The flag tells whether the extension
        // is present at all; an authority without it is not restricted and passes.
        if (i > 0 && (flags & EXFLAG_XKUSAGE) != 0 &&
            (X509_get_extended_key_usage(certificate) & (XKU_CODE_SIGN | XKU_ANYEKU)) == 0) {
            reason = "No code-signing usage: the certificate authority " + Quoted(certificate) +
                     " is not issued for code signing.";
            return false;
        }
    }
    return true;
}

}  // namespace pkcs7internal
