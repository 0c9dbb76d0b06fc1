/*
 * Checks a parsed PKCS#7 signature with OpenSSL in three stages: the embedded content, each
 * signer's hash and RSA signature, and on request each signer's certificate chain. Verify runs
 * them in that order and stops at the first failure, which is either false with error text or an
 * exception. The digest for the content stage must be set beforehand. The object owns the parsed
 * structure and keeps the latest public key and signed hash. Trusted roots sit in one store shared
 * by the whole process.
 */
#include "signature/pkcs7_validator.h"

#include "signature/chain_policy.h"
#include "signature/digest.h"
#include "signature/library_exceptions.h"
#include "signature/rsa_csp.h"
#include "signature/signer_policy.h"
#include "signature/trusted_roots.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>

using soapWrap::HashAlgorithm;

namespace pkcs7internal {

namespace {

// Built once by TrustStore and then shared by the validators of the process, so it is not released
// with any one of them.
X509_STORE* caStore = nullptr;
std::once_flag caStoreOnce;

const char* const noSignerText = "Signature is corrupted. Signature does not contain any signer information";

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct StoreContextFree {
    void operator()(X509_STORE_CTX* context) const { X509_STORE_CTX_free(context); }
};

// Returns the oldest queued error as text, then empties the thread's OpenSSL queue so that a later
// failure does not report a leftover entry.
std::string OpensslErrorText()
{
    char buffer[500] = {};
    ERR_error_string_n(ERR_get_error(), buffer, sizeof buffer);
    ERR_clear_error();
    return buffer;
}

// Returns null for a missing structure, a missing list and an empty list alike, so one test is
// enough before taking element 0. The list still belongs to pkcs7.
STACK_OF(PKCS7_SIGNER_INFO) * SignerInfos(PKCS7* pkcs7)
{
    STACK_OF(PKCS7_SIGNER_INFO)* signers = pkcs7 ? PKCS7_get_signer_info(pkcs7) : nullptr;
    return signers != nullptr && sk_PKCS7_SIGNER_INFO_num(signers) > 0 ? signers : nullptr;
}

// The result is borrowed from the signature's own certificate list and must not be freed. Null
// also means that no embedded certificate matches the signer's issuer and serial number.
X509* SignerCertificate(PKCS7* pkcs7, PKCS7_SIGNER_INFO* signer)
{
    if (signer->issuer_and_serial == nullptr) {
        return nullptr;
    }
    return X509_find_by_issuer_and_serial(pkcs7->d.sign->cert, signer->issuer_and_serial->issuer,
                                          signer->issuer_and_serial->serial);
}

// The signer's digest algorithm; an RSA-signature identifier is taken for
// its digest. MD5 no longer counts as a digest anyone may rely on: such a
// signature is refused as invalid.
HashAlgorithm SignerAlgorithm(PKCS7_SIGNER_INFO* signer)
{
    const int nid = signer->digest_alg ? OBJ_obj2nid(signer->digest_alg->algorithm) : NID_undef;
    const HashAlgorithm algorithm = Digest::GetTypeByNid(nid);
    if (algorithm == HashAlgorithm::MD5) {
        throw RefusedDigestException("the signature rests on MD5, which no longer protects the signed content");
    }
    return algorithm;
}

} // namespace

Pkcs7Validator::Pkcs7Validator() = default;

Pkcs7Validator::Pkcs7Validator(const soapWrap::Binary& signatureData) : signatureData(signatureData)
{
    // BIO_new_mem_buf takes an int length and treats a negative one as a request to measure a
    // zero-terminated string, so a larger size must not reach the cast.
    if (signatureData.length > INT_MAX) {
        throw InvalidFileStructureException("Cannot read pkcs7 data");
    }
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(signatureData.data, static_cast<int>(signatureData.length)));
    if (!bio) {
        throw InvalidFileStructureException("Cannot read pkcs7 data");
    }
    pkcs7 = d2i_PKCS7_bio(bio.get(), nullptr);
    if (pkcs7 == nullptr) {
        throw Pkcs7InnerException("Pkcs7 is corrupted:" + OpensslErrorText());
    }
    if (OBJ_obj2nid(pkcs7->type) != NID_pkcs7_signed || pkcs7->d.sign == nullptr) {
        // The destructor does not run when the constructor throws, so the structure has to be
        // freed here.
        PKCS7_free(pkcs7);
        pkcs7 = nullptr;
        throw Pkcs7NotSignedException("Data provided is not a signature");
    }
}

Pkcs7Validator::~Pkcs7Validator()
{
    EVP_PKEY_free(publicKey);
    PKCS7_free(pkcs7);
}

HashAlgorithm Pkcs7Validator::GetHashAlgorithm()
{
    STACK_OF(PKCS7_SIGNER_INFO)* signers = SignerInfos(pkcs7);
    if (signers == nullptr) {
        throw InvalidFileStructureException(noSignerText);
    }
    hashAlgorithm = SignerAlgorithm(sk_PKCS7_SIGNER_INFO_value(signers, 0));
    return hashAlgorithm;
}

std::vector<HashAlgorithm> Pkcs7Validator::GetHashAlgorithms() const
{
    STACK_OF(PKCS7_SIGNER_INFO)* signers = SignerInfos(pkcs7);
    if (signers == nullptr) {
        throw InvalidFileStructureException(noSignerText);
    }
    std::vector<HashAlgorithm> algorithms;
    for (int i = 0; i < sk_PKCS7_SIGNER_INFO_num(signers); ++i) {
        const HashAlgorithm algorithm = SignerAlgorithm(sk_PKCS7_SIGNER_INFO_value(signers, i));
        // Keeps the order of first appearance: signers with algorithms A, B, A yield A, B.
        if (std::find(algorithms.begin(), algorithms.end(), algorithm) == algorithms.end()) {
            algorithms.push_back(algorithm);
        }
    }
    return algorithms;
}

// Stores the digest pointer without copying the digest, which therefore has to stay alive through
// the next Verify.
void Pkcs7Validator::SetContentInfoAndMessageDescription(DigestBase* digest, const soapWrap::Binary* contentInfo,
                                                         const soapWrap::Binary* messageDescription)
{
    this->digest = digest;
    this->contentInfo = contentInfo;
    this->messageDescription = messageDescription;
}

// Decides whether content embedded in the signature fits the digest that was set. A detached
// signature carries no data octets and returns true here; its digest is checked in VerifyHash.
bool Pkcs7Validator::CompareContentInfo()
{
    PKCS7* inner = pkcs7 ? pkcs7->d.sign->contents : nullptr;
    if (inner == nullptr || inner->type == nullptr || OBJ_obj2nid(inner->type) == NID_undef) {
        throw Pkcs7NotSignedException("No content info identifier found");
    }
    if (OBJ_obj2nid(inner->type) != NID_pkcs7_data) {
        // Content of another type cannot be read as the data's octets.
        return inner->d.ptr == nullptr;
    }
    const ASN1_OCTET_STRING* content = inner->d.data;
    if (content == nullptr) {
        return true;
    }
    if (digest == nullptr) {
        throw InternalErrorException("Calculated digest is not passed for PKCS#7 verification");
    }
    const uint32_t length = digest->GetLength();
    const int contentLength = ASN1_STRING_length(content);
    // Without this test the subtraction below would wrap for content shorter than the digest.
    if (contentLength < 0 || static_cast<uint32_t>(contentLength) < length) {
        return false;
    }
    // The digest is expected at the end of the content, whatever precedes it. With 51 octets and a
    // 32-byte digest the comparison starts at offset 51 - 32 = 19.
    const unsigned char* tail = ASN1_STRING_get0_data(content) + (contentLength - length);
    return std::memcmp(tail, digest->GetValue(), length) == 0;
}

// Every signer must pass. For each one the hash covered by the signer's key is rebuilt: the file
// digest itself when there are no signed attributes, otherwise the digest of the encoded
// attributes. That hash is then checked with the signer's RSA key. Structural problems and a
// digest mismatch throw; a failed RSA check returns false.
bool Pkcs7Validator::VerifyHash(const FileDigests& digests, std::string& error)
{
    CalculateMessageDigest();
    STACK_OF(PKCS7_SIGNER_INFO)* signers = SignerInfos(pkcs7);
    if (signers == nullptr) {
        throw InvalidFileStructureException(noSignerText);
    }
    for (int i = 0; i < sk_PKCS7_SIGNER_INFO_num(signers); ++i) {
        PKCS7_SIGNER_INFO* signer = sk_PKCS7_SIGNER_INFO_value(signers, i);
        const HashAlgorithm algorithm = SignerAlgorithm(signer);
        const auto found = digests.find(algorithm);
        // The length must be exact, since the code below copies and compares fileDigest.length
        // bytes. A signer whose algorithm has no matching digest cannot be checked, so this throws
        // instead of skipping the signer.
        if (found == digests.end() || found->second.data == nullptr ||
            found->second.length != Digest::GetLength(algorithm)) {
            throw InternalErrorException("Calculated digest is not passed for PKCS#7 verification");
        }
        const soapWrap::Binary& fileDigest = found->second;
        // Filled only while empty, so later signers do not overwrite the first signer's digest.
        if (messageDigest.bytes.empty()) {
            messageDigest = {soapWrap::Bytes(fileDigest.data, fileDigest.data + fileDigest.length), algorithm};
        }

        STACK_OF(X509_ATTRIBUTE)* attributes = PKCS7_get_signed_attributes(signer);
        if (attributes == nullptr || sk_X509_ATTRIBUTE_num(attributes) == 0) {
            signedHash = {soapWrap::Bytes(fileDigest.data, fileDigest.data + fileDigest.length), algorithm};
        } else {
            ASN1_OCTET_STRING* signedDigest = PKCS7_digest_from_attributes(attributes);
            if (signedDigest == nullptr) {
                throw InvalidFileStructureException(
                    "Signature is corrupted. Authenticated attributes do not contain message digest");
            }
            // Lengths are compared first so that memcmp stays within both buffers. This step ties
            // the attributes to the file: the RSA check below covers only the attributes, and
            // without the comparison it would say nothing about the file's content.
            if (static_cast<uint64_t>(ASN1_STRING_length(signedDigest)) != fileDigest.length ||
                std::memcmp(ASN1_STRING_get0_data(signedDigest), fileDigest.data, fileDigest.length) != 0) {
                throw DigestMismatchException("Signature is corrupted. Message digest mismatch");
            }
            unsigned char* encoded = nullptr;
            // The signature covers the attributes as a SET OF, not with the [0] tag they carry
            // inside the message. PKCS7_ATTR_VERIFY writes the SET tag and keeps the stored order,
            // because another order would change the hash.
            const int encodedLength =
                ASN1_item_i2d(reinterpret_cast<ASN1_VALUE*>(attributes), &encoded, ASN1_ITEM_rptr(PKCS7_ATTR_VERIFY));
            if (encodedLength <= 0) {
                throw Pkcs7InnerException("Authenticated attributes hash cannot be calculated");
            }
            std::unique_ptr<unsigned char, void (*)(unsigned char*)> owner(encoded,
                                                                           [](unsigned char* p) { OPENSSL_free(p); });
            Digest attributesDigest(algorithm);
            attributesDigest.Update(encoded, static_cast<size_t>(encodedLength));
            const unsigned char* value = attributesDigest.GetValue();
            signedHash = {soapWrap::Bytes(value, value + attributesDigest.GetLength()), algorithm};
        }

        EVP_PKEY* key = GetPublicKey(signer, error);
        // Releases the previous signer's key before the member takes over the new reference, so
        // one key is held at a time.
        EVP_PKEY_free(publicKey);
        publicKey = key;
        if (publicKey == nullptr) {
            throw InvalidFileStructureException("Signature is corrupted. Cannot get signer certificate public key");
        }
        if (signer->enc_digest == nullptr || ASN1_STRING_length(signer->enc_digest) <= 0) {
            throw InvalidFileStructureException("Signature is corrupted. Cannot locate encrypted digest");
        }
        if (EVP_PKEY_get_id(publicKey) != EVP_PKEY_RSA) {
            throw Pkcs7InnerException("Unsupported format of the public key");
        }
        if (signedHash.bytes.size() != Digest::GetLength(algorithm)) {
            throw Pkcs7InnerException("The signed hash does not match its digest algorithm");
        }
        // The extra reference is for RsaCsp, so the validator still holds its own for the
        // destructor.
        EVP_PKEY_up_ref(publicKey);
        RsaCsp csp(publicKey);
        const int verified = csp.Verify(
            Digest::GetNID(algorithm), signedHash.bytes.data(), static_cast<uint32_t>(signedHash.bytes.size()),
            ASN1_STRING_get0_data(signer->enc_digest), static_cast<uint32_t>(ASN1_STRING_length(signer->enc_digest)));
        if (verified != 1) {
            error = "RSA signature is not valid.";
            return false;
        }
    }
    return true;
}

// Returns a new reference that the caller must free, or null with the reason in error.
EVP_PKEY* Pkcs7Validator::GetPublicKey(PKCS7_SIGNER_INFO* signerInfo, std::string& error) const
{
    X509* certificate = SignerCertificate(pkcs7, signerInfo);
    if (certificate == nullptr) {
        error = "Signature does not contain certificate info";
        return nullptr;
    }
    EVP_PKEY* key = X509_get_pubkey(certificate);
    if (key == nullptr) {
        ERR_clear_error();
        error = "Certificate does not contain public key";
    }
    return key;
}

// Builds and checks a chain for each signer; one rejected signer fails the whole signature.
// Missing signer data and OpenSSL failures throw, while a chain without a trusted root or one
// refused by a policy returns false with the reason.
bool Pkcs7Validator::VerifyCertificate(std::string& error)
{
    const std::string failed = "Signature certificate verification failed.";
    X509_STORE* store = TrustStore();
    STACK_OF(PKCS7_SIGNER_INFO)* signers = SignerInfos(pkcs7);
    if (signers == nullptr) {
        throw Pkcs7InnerException(failed + " " + noSignerText);
    }
    for (int i = 0; i < sk_PKCS7_SIGNER_INFO_num(signers); ++i) {
        X509* certificate = SignerCertificate(pkcs7, sk_PKCS7_SIGNER_INFO_value(signers, i));
        if (certificate == nullptr) {
            throw Pkcs7InnerException(failed + " Signature does not contain certificate information");
        }
        std::unique_ptr<X509_STORE_CTX, StoreContextFree> context(X509_STORE_CTX_new());
        if (!context) {
            throw Pkcs7InnerException(failed + " Cannot cretate X509_STORE_CTX object");
        }
        // The certificates embedded in the signature serve only as untrusted material for building
        // the chain; trust comes from the store.
        if (X509_STORE_CTX_init(context.get(), store, certificate, pkcs7->d.sign->cert) != 1) {
            throw Pkcs7InnerException(failed + " Cannot initialize X509_STORE_CTX object");
        }
        // Validity periods are not checked: a signature stays valid after its certificates expire.
        X509_VERIFY_PARAM_set_flags(X509_STORE_CTX_get0_param(context.get()), X509_V_FLAG_NO_CHECK_TIME);
        const int verified = X509_verify_cert(context.get());
        if (verified < 0) {
            throw Pkcs7InnerException(failed + " " +
                                      X509_verify_cert_error_string(X509_STORE_CTX_get_error(context.get())));
        }
        if (verified == 0) {
            ERR_clear_error();
            error = failed + " No trusted root: the signer's certificate chain leads to no trusted root (" +
                    X509_verify_cert_error_string(X509_STORE_CTX_get_error(context.get())) + ").";
            return false;
        }
        std::string reason;
        // The chain is borrowed from the context, which lives until the end of this iteration.
        // SignerPolicy is asked only once ChainPolicy has accepted.
        if (!ChainPolicy::Accepts(X509_STORE_CTX_get0_chain(context.get()), reason) ||
            !SignerPolicy::Accepts(certificate, reason)) {
            error = failed + " " + reason;
            return false;
        }
    }
    return true;
}

bool Pkcs7Validator::Verify(const FileDigests& digests, bool checkCertificate, std::string& error)
{
    // A mismatch throws rather than returning false, so Pkcs7Signature reports InvalidSignature
    // here and not InvalidHash.
    if (!CompareContentInfo()) {
        throw Pkcs7NotSignedException("Signature certificate verification failed. ContentInfo mismatch.");
    }
    if (!VerifyHash(digests, error)) {
        return false;
    }
    // With checkCertificate false, success says nothing about who signed, since no chain is built.
    return !checkCertificate || VerifyCertificate(error);
}

uint32_t Pkcs7Validator::GetHashLength() const
{
    // Empty until VerifyHash has rebuilt a hash. With several signers the value belongs to the
    // last one processed.
    if (signedHash.bytes.empty()) {
        throw Pkcs7InnerException("The signature does not contain digest information");
    }
    return static_cast<uint32_t>(signedHash.bytes.size());
}

bool Pkcs7Validator::GetHash(unsigned char* buffer, uint32_t& length) const
{
    if (signedHash.bytes.empty()) {
        return false;
    }
    if (length < signedHash.bytes.size()) {
        throw OutOfRangeException("Too small buffer is allocated for hash");
    }
    std::memcpy(buffer, signedHash.bytes.data(), signedHash.bytes.size());
    length = static_cast<uint32_t>(signedHash.bytes.size());
    return true;
}

X509_STORE* Pkcs7Validator::InitializeCA_Store()
{
    X509_STORE* store = X509_STORE_new();
    if (store == nullptr) {
        throw Pkcs7InnerException("Cannot create the trusted certificate store.");
    }
    try {
        for (const char* pem : trustedRootCertificates) {
            AddCA(store, pem);
        }
        AddCertificates(store, extraTrustedRootCertificates);
    } catch (...) {
        // Frees the partly filled store, so a failed build leaks nothing and caStore stays unset.
        X509_STORE_free(store);
        throw;
    }
    return store;
}

// Reads one PEM certificate into the store. Text without a readable certificate throws, whereas
// AddCertificates takes that as the end of its input.
void Pkcs7Validator::AddCA(X509_STORE* store, const char* pem)
{
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    if (!bio) {
        throw Pkcs7InnerException("Cannot create a BIO object.");
    }
    if (pem == nullptr || BIO_puts(bio.get(), pem) <= 0) {
        throw Pkcs7InnerException("Cannot write to BIO object.");
    }
    std::unique_ptr<X509, decltype(&X509_free)> certificate(PEM_read_bio_X509_AUX(bio.get(), nullptr, nullptr, nullptr),
                                                            &X509_free);
    if (!certificate) {
        ERR_clear_error();
        throw Pkcs7InnerException("Incorrect certificate.");
    }
    // The store takes its own reference, so the local owner still releases this one.
    if (X509_STORE_add_cert(store, certificate.get()) != 1) {
        const std::string reason = OpensslErrorText();
        throw Pkcs7InnerException("Cannot add the certificate to the trusted store: " + reason);
    }
}

// Adds certificates from concatenated PEM text until no further one can be read. The length -1
// makes the BIO measure the zero-terminated text, which it reads in place, so pems must stay valid
// throughout the loop.
void Pkcs7Validator::AddCertificates(X509_STORE* store, const char* pems)
{
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pems, -1));
    if (!bio) {
        throw Pkcs7InnerException("Cannot create a BIO object.");
    }
    while (true) {
        std::unique_ptr<X509, decltype(&X509_free)> certificate(
            PEM_read_bio_X509_AUX(bio.get(), nullptr, nullptr, nullptr), &X509_free);
        if (!certificate) {
            // The end of the text (or of its certificates).
            ERR_clear_error();
            return;
        }
        if (X509_STORE_add_cert(store, certificate.get()) != 1) {
            const std::string reason = OpensslErrorText();
            throw Pkcs7InnerException("Cannot add the certificate to the trusted store: " + reason);
        }
    }
}

// Extends the shared store, so the certificate becomes a trust anchor for all validators in the
// process.
void Pkcs7Validator::AddCA(const char* pem)
{
    AddCA(TrustStore(), pem);
}

X509_STORE* Pkcs7Validator::TrustStore()
{
    // Concurrent first callers wait for a single build. If the build throws, the flag stays unset
    // and the next call tries again.
    std::call_once(caStoreOnce, [] { caStore = InitializeCA_Store(); });
    return caStore;
}

} // namespace pkcs7internal
