#pragma once

#include "signature/base.h"
#include "signature/binary.h"
#include "signature/hash_algorithm.h"
#include "signature/processing_result.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class DigestBase;

// What one signature operation needs besides the files: the digests of the
// signed data (owned by the signature), numbered pieces of additional
// information (owned by whoever set them) and the signature bytes.
class Signature : public Base {
public:
    explicit Signature(const soapWrap::Binary& signatureData) : signatureData(signatureData) {}
    virtual ~Signature() = default;
    Signature(const Signature&) = delete;
    Signature& operator=(const Signature&) = delete;

    virtual ProcessingResult Verify(std::string& error) const = 0;
    virtual ProcessingResult Verify(bool checkCertificate, std::string& error) const;
    virtual void Sign(soapWrap::Bytes& signature, const soapWrap::Binary* data, std::string& error) = 0;
    virtual soapWrap::HashAlgorithm GetHashAlgorithm() = 0;
    virtual int32_t GetPublicKeyAlgorithm() const { return 1; }
    virtual void UpdateDigests() {}

    // Keeps the digest under the identifier; one held before under the same
    // identifier is released.
    void SetDigest(int32_t identifier, std::unique_ptr<DigestBase> digest);
    // Replaces the only digest; refused once several are held.
    void ReplaceDigest(int32_t identifier, std::unique_ptr<DigestBase> digest);
    DigestBase* GetDigest(int32_t identifier) const;
    std::vector<DigestBase*> GetDigests() const;
    void SetAdditionalInfo(int32_t identifier, const soapWrap::Binary* information);
    const soapWrap::Binary* GetAdditionalInfo(int32_t identifier) const;
    uint32_t GetSignedHashSize() const;

protected:
    soapWrap::Binary signatureData;

private:
    std::unique_ptr<std::map<int32_t, std::unique_ptr<DigestBase>>> digestMap;
    std::unique_ptr<DigestBase> singleDigest;
    int32_t singleDigestIdentifier = 0;
    std::map<int32_t, const soapWrap::Binary*> additionalInfo;
};
