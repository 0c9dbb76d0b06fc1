#pragma once

#include "signature/base.h"
#include "signature/binary.h"
#include "signature/hash_algorithm.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Digest;

namespace pkcs7internal {

// The positions of the length fields that grow with one insert, innermost
// element first.
struct ArrayWithSize {
    uint8_t count = 0;
    std::vector<int32_t> positions;
};

// Writes a PKCS#7 signature from a template: a DER skeleton cut into seven
// blocks, with the positions of the length fields around each place where
// variable content goes. The builder puts the pieces in between the blocks,
// grows (and where needed widens) every recorded length field, hashes the
// authenticated attributes and copies the encrypted hash into its place.
//
// Template (big-endian, no padding): encrypted-hash offset (2 bytes); seven
// block descriptors of block size (2), count n (1) and n positions (2 each);
// data length L (2); L bytes of data. Every size and position is checked
// against the bytes given.
class Pkcs7Builder : public Base {
public:
    static constexpr int blockCount = 7;

    explicit Pkcs7Builder(const soapWrap::Binary& templateData);
    virtual ~Pkcs7Builder() = default;

    virtual uint32_t GetMessageDigest(const soapWrap::Binary* description, soapWrap::Bytes& out) = 0;
    virtual std::string GetContentType() = 0;

    void FillTemplateStructure(const soapWrap::Binary& templateData);
    // Reads the block descriptor at `position`; returns the position after it.
    uint32_t ProcessTemplateBlock(const soapWrap::Binary& templateData, uint32_t& blockSize, ArrayWithSize& list,
                                  uint32_t position);

    uint32_t BuildAuthenticatedAttribute(const char* oidText, const unsigned char* value, uint32_t valueLength,
                                         soapWrap::Bytes& out);
    uint32_t PrepareContentTypeAuthenticatedAttribute(soapWrap::Bytes& out);
    uint32_t PrepareMessageDigestAuthenticatedAttribute(soapWrap::Bytes& out);
    uint32_t PrepareSigningTimeAuthenticatedAttribute(int64_t time, soapWrap::Bytes& out);
    uint32_t PrepareDigestAlgorithmAdditionalData(soapWrap::Bytes& out);
    // Digest of the authenticated attributes in their SET OF form; null without attributes.
    std::unique_ptr<Digest> GetHashOfAuthenticatedAttributes(soapWrap::HashAlgorithm algorithm) const;

    void UpdateTemplateLenghts();
    void UpdateTemplateLenghtsWithTimestampAndCrossCertificateInfo();
    void UpdateTemplateBlobWithNewLenght(uint32_t position, uint32_t added, int32_t& accumulated);
    void AllocateDataAndRecalculateBlob(uint64_t newLength, uint32_t oldLongFormBytes, uint32_t position,
                                        int32_t& accumulated);
    uint32_t UpdateTemplateBlockSizes(uint32_t position, int32_t delta);
    void UpdateTemplateOffsetsWithNewLenght(uint32_t position, int32_t delta);

    // The caller keeps these bytes alive until InjectEncryptedHash has run.
    void AddTimestampInfo(const soapWrap::Binary* first, const soapWrap::Binary* second);
    // Writes the signature with the encrypted hash in its place; the result belongs to the caller.
    soapWrap::Bytes InjectEncryptedHash(const soapWrap::Binary& encryptedHash);
    void DumpSignature(soapWrap::Bytes& out) const;
    uint32_t DumpTemplateBlock(soapWrap::Bytes& buffer, uint16_t index, uint32_t& sourcePosition,
                               uint32_t& targetPosition) const;

    void SetFirstPairedInsert(soapWrap::Bytes bytes) { firstPairedInsert = std::move(bytes); }
    void SetSecondPairedInsert(soapWrap::Bytes bytes) { secondPairedInsert = std::move(bytes); }
    void SetBlock2Insert(soapWrap::Bytes bytes) { block2Insert = std::move(bytes); }
    void SetAuthenticatedAttributes(soapWrap::Bytes bytes) { authenticatedAttributes = std::move(bytes); }
    void SetCrossCertificateInfo(const soapWrap::Binary& bytes) { crossCertificateInfo = bytes; }
    void SetMessageDescription(const soapWrap::Binary* description) { messageDescription = description; }
    void SetMessageDigest(soapWrap::Bytes bytes) { messageDigest = std::move(bytes); }

    uint32_t GetEncryptedHashOffset() const { return encryptedHashOffset; }
    uint32_t GetBlockSize(int index) const { return blockSizes.at(index); }
    const soapWrap::Bytes& GetTemplateData() const { return templateData; }
    const soapWrap::Bytes& GetAuthenticatedAttributes() const { return authenticatedAttributes; }

protected:
    soapWrap::Bytes messageDigest;

private:
    void GrowList(int index, uint64_t size);
    uint64_t InsertedBeforeBlock6() const;

    uint32_t encryptedHashOffset = 0;
    std::array<uint32_t, blockCount> blockSizes{};
    std::array<ArrayWithSize, blockCount> lengthFieldLists;
    soapWrap::Bytes templateData;
    soapWrap::Bytes firstPairedInsert;
    soapWrap::Bytes secondPairedInsert;
    soapWrap::Bytes authenticatedAttributes;
    soapWrap::Bytes block2Insert;
    soapWrap::Binary timestampInfo;
    soapWrap::Binary trailingTimestampInfo;
    soapWrap::Binary crossCertificateInfo;
    const soapWrap::Binary* messageDescription = nullptr;
};

// Signatures of data files: content type PKCS#7 data, the message digest as set.
class Pkcs7BuilderForMacOS : public Pkcs7Builder {
public:
    using Pkcs7Builder::Pkcs7Builder;
    uint32_t GetMessageDigest(const soapWrap::Binary* description, soapWrap::Bytes& out) override;
    std::string GetContentType() override;
};

// Archive signatures, which this library does not write.
class Pkcs7BuilderForJar : public Pkcs7Builder {
public:
    using Pkcs7Builder::Pkcs7Builder;
    uint32_t GetMessageDigest(const soapWrap::Binary* description, soapWrap::Bytes& out) override;
    std::string GetContentType() override;
};

}  // namespace pkcs7internal
