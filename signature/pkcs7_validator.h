#pragma once

#include "signature/binary.h"
#include "signature/hash_algorithm.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct pkcs7_st PKCS7;
typedef struct pkcs7_signer_info_st PKCS7_SIGNER_INFO;
typedef struct x509_store_st X509_STORE;
class DigestBase;

namespace pkcs7internal {

struct HashValue {
    soapWrap::Bytes bytes;
    soapWrap::HashAlgorithm algorithm = soapWrap::HashAlgorithm::NoHashAlgorithm;
};

// The data file's digests, one for each algorithm its signers use.
using FileDigests = std::map<soapWrap::HashAlgorithm, soapWrap::Binary>;

// Checks one detached DER PKCS#7 signed-data signature: the content info,
// every signer's message digest and RSA signature, each with the signer's
// own digest algorithm, and on request every signer's certificate chain
// against the process-wide trust store and the signer policy.
class Pkcs7Validator {
public:
    Pkcs7Validator();
    // Decodes the signature; the bytes must outlive the validator.
    explicit Pkcs7Validator(const soapWrap::Binary& signatureData);
    virtual ~Pkcs7Validator();
    Pkcs7Validator(const Pkcs7Validator&) = delete;
    Pkcs7Validator& operator=(const Pkcs7Validator&) = delete;

    virtual void CalculateMessageDigest() = 0;
    virtual bool Verify(const FileDigests& digests, bool checkCertificate, std::string& error);
    bool Verify(const FileDigests& digests, std::string& error) { return Verify(digests, false, error); }

    // The first signer's digest algorithm, which also becomes the validator's.
    soapWrap::HashAlgorithm GetHashAlgorithm();
    // Every signer's digest algorithm, each once, in signer order.
    std::vector<soapWrap::HashAlgorithm> GetHashAlgorithms() const;
    // Not owned; `digest` is the data file's digest in the first signer's algorithm.
    void SetContentInfoAndMessageDescription(DigestBase* digest, const soapWrap::Binary* contentInfo,
                                             const soapWrap::Binary* messageDescription);
    bool CompareContentInfo();
    bool VerifyHash(const FileDigests& digests, std::string& error);
    bool VerifyCertificate(std::string& error);
    // The signer's public key (a new reference), or null with `error` set.
    EVP_PKEY* GetPublicKey(PKCS7_SIGNER_INFO* signerInfo, std::string& error) const;
    uint32_t GetHashLength() const;
    bool GetHash(unsigned char* buffer, uint32_t& length) const;

    static X509_STORE* InitializeCA_Store();
    static void AddCA(X509_STORE* store, const char* pem);
    // Every PEM certificate of the text, in order; none is no failure.
    static void AddCertificates(X509_STORE* store, const char* pems);
    static void AddCA(const char* pem);

protected:
    PKCS7* pkcs7 = nullptr;

private:
    static X509_STORE* TrustStore();

    EVP_PKEY* publicKey = nullptr;
    HashValue signedHash;
    HashValue messageDigest;
    soapWrap::HashAlgorithm hashAlgorithm = soapWrap::HashAlgorithm::NoHashAlgorithm;
    DigestBase* digest = nullptr;
    soapWrap::Binary signatureData;
    const soapWrap::Binary* contentInfo = nullptr;
    const soapWrap::Binary* messageDescription = nullptr;
};

// The validator of this system's signatures: the message digest is the data
// file's digest as given.
class Pkcs7ValidatorForMacOS : public Pkcs7Validator {
public:
    using Pkcs7Validator::Pkcs7Validator;
    void CalculateMessageDigest() override {}
};

} // namespace pkcs7internal
