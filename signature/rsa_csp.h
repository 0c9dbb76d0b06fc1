#pragma once

#include "signature/binary.h"
#include "signature/hash_algorithm.h"

#include <cstdint>
#include <string>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct bignum_st BIGNUM;

// A signature checker for one public key.
class Csp {
public:
    virtual ~Csp() = default;
};

// Checks RSA signatures over a hash, PKCS#1 v1.5 or PSS (MGF1 over the same
// hash, any salt length), telling the two apart by the signature block.
// Results: 1 valid, 0 not valid.
class RsaCsp : public Csp {
public:
    // Takes over one reference to the key.
    explicit RsaCsp(EVP_PKEY* key);
    // A key from the big-endian modulus and public exponent.
    RsaCsp(const unsigned char* modulus, uint32_t modulusLength, const unsigned char* exponent,
           uint32_t exponentLength);
    // Takes over both numbers.
    RsaCsp(BIGNUM* modulus, BIGNUM* exponent);
    ~RsaCsp() override;
    RsaCsp(const RsaCsp&) = delete;
    RsaCsp& operator=(const RsaCsp&) = delete;

    virtual int Verify(int nid, const unsigned char* hash, uint32_t hashLength, const unsigned char* signature,
                       uint32_t signatureLength);
    virtual int Verify_PKCS1(int nid, const unsigned char* hash, uint32_t hashLength,
                             const unsigned char* signature, uint32_t signatureLength);
    virtual int Verify_PSS(soapWrap::HashAlgorithm algorithm, const unsigned char* hash, uint32_t hashLength,
                           const unsigned char* signature, uint32_t signatureLength);
    // OpenSSL's errors of the last failed check, as text.
    std::string GetErrorMessage() const { return errorText; }

private:
    bool RecoverRawBlock(const unsigned char* signature, uint32_t signatureLength);
    int VerifyWithPadding(int padding, soapWrap::HashAlgorithm algorithm, const unsigned char* hash,
                          uint32_t hashLength, const unsigned char* signature, uint32_t signatureLength);
    void KeepErrors();

    EVP_PKEY* key = nullptr;
    std::string errorText;
    soapWrap::Bytes rawBlock;
};
