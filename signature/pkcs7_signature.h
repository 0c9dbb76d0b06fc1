#pragma once

#include "signature/signature.h"

#include <optional>

namespace pkcs7internal {
class Pkcs7Builder;
class Pkcs7Validator;
}  // namespace pkcs7internal

// A PKCS#7 signature: verification through its validator, which it creates
// from the signature bytes. Signing is not available in this library.
class Pkcs7Signature : public Signature {
public:
    explicit Pkcs7Signature(const soapWrap::Binary& signatureData);
    ~Pkcs7Signature() override;

    ProcessingResult Verify(std::string& error) const override;
    // Digest 0 is the data file's digest in the first signer's algorithm;
    // every other algorithm the signers use needs its digest as well.
    ProcessingResult Verify(bool checkCertificate, std::string& error) const override;
    void Sign(soapWrap::Bytes& signature, const soapWrap::Binary* data, std::string& error) override;
    soapWrap::HashAlgorithm GetHashAlgorithm() override;
    // Every signer's algorithm, each once, the first signer's first.
    std::vector<soapWrap::HashAlgorithm> GetHashAlgorithms();
    void UpdateDigests() override;

    virtual void InitializeBulder(const soapWrap::Binary& data) = 0;
    virtual void InitializeValidator(const soapWrap::Binary& data) = 0;
    // Generation time of an RFC 3161 time-stamp token, in seconds since 1970.
    virtual std::optional<int64_t> GetTimestampGeneralizedTime(const soapWrap::Binary* timestamp) = 0;
    virtual uint64_t GetSignedSize();

    uint32_t GetHashLength() const;
    bool GetHash(unsigned char* buffer, uint32_t& length) const;
    // Seconds since 1970 of one DER time element ending in "Z".
    std::optional<int64_t> ExtractTimeBlob(const soapWrap::Binary& element) const;

protected:
    template <class Body>
    auto WithValidatorErrors(Body body) -> decltype(body());

    std::unique_ptr<pkcs7internal::Pkcs7Builder> builder;
    std::unique_ptr<pkcs7internal::Pkcs7Validator> validator;
};

class MacSignature : public Pkcs7Signature {
public:
    using Pkcs7Signature::Pkcs7Signature;
    void InitializeBulder(const soapWrap::Binary& data) override;
    void InitializeValidator(const soapWrap::Binary& data) override;
    std::optional<int64_t> GetTimestampGeneralizedTime(const soapWrap::Binary* timestamp) override;
};

class JarSignature : public MacSignature {
public:
    using MacSignature::MacSignature;
    void InitializeBulder(const soapWrap::Binary& data) override;
};
