#pragma once

#include "signature/binary.h"
#include "signature/hash_algorithm.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

typedef struct evp_md_st EVP_MD;
typedef struct evp_md_ctx_st EVP_MD_CTX;

// A message digest computed step by step.
class DigestBase {
public:
    explicit DigestBase(soapWrap::HashAlgorithm algorithm) : algorithm(algorithm) {}
    virtual ~DigestBase() = default;
    DigestBase(const DigestBase&) = delete;
    DigestBase& operator=(const DigestBase&) = delete;

    virtual std::unique_ptr<DigestBase> Copy() const = 0;
    virtual void Update(const void* data, size_t length) = 0;
    virtual uint32_t GetLength() const = 0;
    // Finishes the digest into `out`, which holds GetLength() bytes.
    virtual int GetValue(unsigned char* out) = 0;
    // Finishes the digest once and keeps the value; later calls return it.
    virtual const unsigned char* GetValue() = 0;

    soapWrap::HashAlgorithm GetType() const { return algorithm; }
    std::string GetTypeName() const;
    std::string GetAlgorithmIdentifier() const;

protected:
    soapWrap::HashAlgorithm algorithm;
    soapWrap::Bytes cachedValue;
};

// A digest over OpenSSL's EVP interface, with the look-ups between the
// library's algorithms and their NIDs, object identifiers, names and lengths.
class Digest : public DigestBase {
public:
    explicit Digest(soapWrap::HashAlgorithm algorithm);
    ~Digest() override;

    std::unique_ptr<DigestBase> Copy() const override;
    void Update(const void* data, size_t length) override;
    uint32_t GetLength() const override;
    int GetValue(unsigned char* out) override;
    const unsigned char* GetValue() override;
    // Starts a new computation; a value kept from the previous one is dropped.
    void Reinitialize();

    static const EVP_MD* GetMd(soapWrap::HashAlgorithm algorithm);
    static uint32_t GetLength(soapWrap::HashAlgorithm algorithm);
    static soapWrap::HashAlgorithm GetTypeByLength(uint32_t length);
    static int GetNID(soapWrap::HashAlgorithm algorithm);
    // Accepts the digest's NID or the NID of the matching RSA signature algorithm.
    static soapWrap::HashAlgorithm GetTypeByNid(int nid);
    static soapWrap::HashAlgorithm GetTypeByOid(const soapWrap::Binary& identifier);
    static std::string GetOidString(soapWrap::HashAlgorithm algorithm);
    static std::string GetName(soapWrap::HashAlgorithm algorithm);

private:
    const EVP_MD* md = nullptr;
    EVP_MD_CTX* context = nullptr;
};
