/*
 * Assembles a DER-encoded PKCS#7 signature from a template cut into blocks 0 to 6, with variable
 * pieces inserted between them. The template stays free of the inserted pieces: only its length
 * fields are rewritten to account for them, and every stored position counts in template bytes.
 * The order is to load the template, set the pieces, call UpdateTemplateLenghts once, and finish
 * with InjectEncryptedHash. That last step accounts for the timestamp and cross-certificate
 * pieces, joins everything and copies the encrypted hash into its reserved place.
 */
#include "signature/pkcs7_builder.h"

#include "signature/asn1_builder.h"
#include "signature/digest.h"
#include "signature/library_exceptions.h"

#include <cstring>
#include <numeric>

using asn::ASN1Builder;
using soapWrap::Binary;
using soapWrap::Bytes;

namespace pkcs7internal {

namespace {

[[noreturn]] void Corrupted(const std::string& what)
{
    throw InvalidFileStructureException("Signature template is corrupted: " + what);
}

// Reads at most four bytes, since the result has 32 bits, and moves position past them. The bytes
// 01 2C with width 2 give 300. The bound is checked in 64 bits so that a large position cannot
// wrap.
uint32_t ReadBigEndian(const Binary& bytes, uint32_t& position, unsigned width)
{
    if (bytes.data == nullptr || uint64_t{position} + width > bytes.length) {
        Corrupted("it ends early");
    }
    uint32_t value = 0;
    for (unsigned i = 0; i < width; ++i) {
        value = (value << 8) | bytes.data[position + i];
    }
    position += width;
    return value;
}

// The length test lets an absent piece with a null pointer pass. The data must not point into out,
// because inserting may move its storage.
void Append(Bytes& out, const unsigned char* data, uint64_t length)
{
    if (length != 0) {
        out.insert(out.end(), data, data + length);
    }
}

}  // namespace

Pkcs7Builder::Pkcs7Builder(const Binary& templateData)
{
    FillTemplateStructure(templateData);
}

// The layout is a two-byte hash offset, one record per block, a two-byte data length and the data.
// Everything is parsed into locals and checked first, so a corrupt template leaves the members
// untouched.
void Pkcs7Builder::FillTemplateStructure(const Binary& source)
{
    uint32_t position = 0;
    const uint32_t offset = ReadBigEndian(source, position, 2);
    std::array<uint32_t, blockCount> sizes{};
    std::array<ArrayWithSize, blockCount> lists;
    for (int i = 0; i < blockCount; ++i) {
        position = ProcessTemplateBlock(source, sizes[i], lists[i], position);
    }
    const uint32_t length = ReadBigEndian(source, position, 2);
    if (uint64_t{position} + length > source.length) {
        Corrupted("its data is shorter than declared");
    }
    // This also guarantees that sizes[6] is not larger than length, so the subtraction for
    // block6Start cannot wrap.
    if (std::accumulate(sizes.begin(), sizes.end(), uint64_t{0}) != length) {
        Corrupted("its block sizes do not add up to its data length");
    }
    for (const auto& list : lists) {
        for (int32_t entry : list.positions) {
            if (static_cast<uint32_t>(entry) >= length) {
                Corrupted("a length field lies outside the data");
            }
        }
    }
    // With length 500 and a last block of 300 bytes, offsets 200 to 500 are accepted; 500 leaves
    // room for an empty hash only.
    const uint32_t block6Start = length - sizes[6];
    if (offset < block6Start || offset > length) {
        Corrupted("the encrypted-hash offset lies outside the last block");
    }
    encryptedHashOffset = offset;
    blockSizes = sizes;
    lengthFieldLists = std::move(lists);
    templateData.assign(source.data + position, source.data + position + length);
}

// A record is a two-byte size, a one-byte count and that many two-byte positions, so two positions
// make 7 bytes. Positions count from the start of the whole template data, not of the block.
uint32_t Pkcs7Builder::ProcessTemplateBlock(const Binary& source, uint32_t& blockSize, ArrayWithSize& list,
                                            uint32_t position)
{
    blockSize = ReadBigEndian(source, position, 2);
    list.count = static_cast<uint8_t>(ReadBigEndian(source, position, 1));
    list.positions.clear();
    for (uint8_t i = 0; i < list.count; ++i) {
        list.positions.push_back(static_cast<int32_t>(ReadBigEndian(source, position, 2)));
    }
    return position;
}

// Builds a sequence of the identifier and a set with one value. BuildSet supplies just the header
// for valueLength bytes, so the value itself is appended after it.
uint32_t Pkcs7Builder::BuildAuthenticatedAttribute(const char* oidText, const unsigned char* value,
                                                   uint32_t valueLength, Bytes& out)
{
    Bytes setHeader;
    ASN1Builder::BuildSet(valueLength, setHeader);
    Bytes content;
    ASN1Builder::BuildObjectIdentifier(oidText, content);
    Append(content, setHeader.data(), setHeader.size());
    Append(content, value, valueLength);
    return ASN1Builder::BuildSequence(content.data(), static_cast<uint32_t>(content.size()), out);
}

uint32_t Pkcs7Builder::PrepareContentTypeAuthenticatedAttribute(Bytes& out)
{
    Bytes contentType;
    ASN1Builder::BuildObjectIdentifier(GetContentType().c_str(), contentType);
    return BuildAuthenticatedAttribute("1.2.840.113549.1.9.3", contentType.data(),
                                       static_cast<uint32_t>(contentType.size()), out);
}

uint32_t Pkcs7Builder::PrepareMessageDigestAuthenticatedAttribute(Bytes& out)
{
    Bytes digestBytes;
    GetMessageDigest(messageDescription, digestBytes);
    Bytes octets;
    ASN1Builder::BuildOctetString(digestBytes.data(), static_cast<uint32_t>(digestBytes.size()), false, octets);
    return BuildAuthenticatedAttribute("1.2.840.113549.1.9.4", octets.data(), static_cast<uint32_t>(octets.size()),
                                       out);
}

// Time 0 means that no signing time is wanted: out becomes empty and the length is 0.
uint32_t Pkcs7Builder::PrepareSigningTimeAuthenticatedAttribute(int64_t time, Bytes& out)
{
    if (time == 0) {
        out.clear();
        return 0;
    }
    Bytes utc;
    ASN1Builder::BuildUTC(time, utc);
    return BuildAuthenticatedAttribute("1.2.840.113549.1.9.5", utc.data(), static_cast<uint32_t>(utc.size()), out);
}

uint32_t Pkcs7Builder::PrepareDigestAlgorithmAdditionalData(Bytes& out)
{
    out.clear();
    return 0;
}

// Returns null when there are no attributes, which the caller must check. The digest has been fed
// but not finished.
std::unique_ptr<Digest> Pkcs7Builder::GetHashOfAuthenticatedAttributes(soapWrap::HashAlgorithm algorithm) const
{
    if (authenticatedAttributes.empty()) {
        return nullptr;
    }
    // What is signed is the attributes as a SET OF, not as the [0] element they are stored in.
    Bytes asSet = authenticatedAttributes;
    // Only the tag differs between the two forms, so length and contents can stay. The change is
    // made in a copy because DumpSignature writes the stored form.
    asSet[0] = 0x31;
    auto digest = std::make_unique<Digest>(algorithm);
    digest->Update(asSet.data(), asSet.size());
    return digest;
}

// Adds size to each length field in one list. The list must run from the innermost field outwards:
// when an inner field gets wider, accumulated passes the extra byte on to the fields around it.
void Pkcs7Builder::GrowList(int index, uint64_t size)
{
    if (size > UINT32_MAX) {
        throw ArgumentException("A signature piece is too large");
    }
    int32_t accumulated = 0;
    ArrayWithSize& list = lengthFieldLists[index];
    // Each position is read afresh, because widening a field in an earlier round may have shifted
    // the later entries.
    for (size_t i = 0; i < list.positions.size(); ++i) {
        UpdateTemplateBlobWithNewLenght(static_cast<uint32_t>(list.positions[i]), static_cast<uint32_t>(size),
                                        accumulated);
    }
}

// Each paired piece is written at two places, so two lists grow by its size. Sizes are added to
// the current lengths, so a second call would count the same pieces twice.
void Pkcs7Builder::UpdateTemplateLenghts()
{
    if (!firstPairedInsert.empty()) {
        GrowList(0, firstPairedInsert.size());
        GrowList(4, firstPairedInsert.size());
    }
    if (!secondPairedInsert.empty()) {
        GrowList(1, secondPairedInsert.size());
        GrowList(5, secondPairedInsert.size());
    }
    if (!block2Insert.empty()) {
        GrowList(2, block2Insert.size());
    }
    if (!authenticatedAttributes.empty()) {
        GrowList(6, authenticatedAttributes.size());
    }
}

void Pkcs7Builder::UpdateTemplateLenghtsWithTimestampAndCrossCertificateInfo()
{
    // Both pieces stand side by side after block 3, inside the same enclosing elements, so their
    // sum is added in one go.
    const uint64_t timestampAndCross = timestampInfo.length + crossCertificateInfo.length;
    if (timestampAndCross != 0 && lengthFieldLists[3].count != 0) {
        GrowList(3, timestampAndCross);
    }
    if (trailingTimestampInfo.length != 0) {
        GrowList(6, trailingTimestampInfo.length);
    }
}

// The position is that of the first length byte. The new length is written in place if it needs as
// many bytes as before; otherwise the field is replaced and the template changes size.
void Pkcs7Builder::UpdateTemplateBlobWithNewLenght(uint32_t position, uint32_t added, int32_t& accumulated)
{
    if (position >= templateData.size()) {
        Corrupted("a length field lies outside the data");
    }
    // Signed, because accumulated is negative when an earlier field became shorter.
    const int64_t grow = int64_t{added} + accumulated;
    const unsigned char first = templateData[position];
    if (first < 0x80) {
        const int64_t newLength = first + grow;
        if (newLength < 0) {
            Corrupted("a length would become negative");
        }
        // A length of 100 growing by 20 stays the single byte 120. A length of 120 growing by 10
        // becomes 130, which needs the two bytes 81 82.
        if (newLength < 0x80) {
            templateData[position] = static_cast<unsigned char>(newLength);
            return;
        }
        AllocateDataAndRecalculateBlob(static_cast<uint64_t>(newLength), 0, position, accumulated);
        return;
    }
    // The low bits give the number of length bytes that follow. The byte 80, an indefinite length,
    // gives 0 and is rejected.
    const uint32_t count = first - 0x80u;
    if (count < 1 || count > 4 || uint64_t{position} + count >= templateData.size()) {
        Corrupted("a length field is not a definite DER length");
    }
    uint64_t oldLength = 0;
    for (uint32_t i = 1; i <= count; ++i) {
        oldLength = (oldLength << 8) | templateData[position + i];
    }
    const int64_t newLength = static_cast<int64_t>(oldLength) + grow;
    if (newLength < 0 || newLength > int64_t{UINT32_MAX}) {
        Corrupted("a length does not fit four bytes");
    }
    // Same width, so nothing moves: 82 01 F0 (496) plus 20 becomes 82 02 04 (516). By contrast, 81
    // F0 (240) plus 20 needs 82 01 04 and goes through the reallocation below.
    if (ASN1Builder::IntSizeInBytes(static_cast<uint32_t>(newLength)) == count) {
        for (uint32_t i = count; i >= 1; --i) {
            templateData[position + i] = static_cast<unsigned char>(static_cast<uint64_t>(newLength) >> (8 * (count - i)));
        }
        return;
    }
    AllocateDataAndRecalculateBlob(static_cast<uint64_t>(newLength), count, position, accumulated);
}

void Pkcs7Builder::AllocateDataAndRecalculateBlob(uint64_t newLength, uint32_t oldLongFormBytes, uint32_t position,
                                                  int32_t& accumulated)
{
    if (newLength > UINT32_MAX || uint64_t{position} + 1 + oldLongFormBytes > templateData.size()) {
        Corrupted("a length field cannot be rewritten");
    }
    Bytes octets;
    const uint32_t count = ASN1Builder::Int2Byte(static_cast<uint32_t>(newLength), octets);
    octets.insert(octets.begin(), static_cast<unsigned char>(0x80 + count));
    Bytes rewritten(templateData.begin(), templateData.begin() + position);
    Append(rewritten, octets.data(), octets.size());
    rewritten.insert(rewritten.end(), templateData.begin() + position + 1 + oldLongFormBytes, templateData.end());
    templateData = std::move(rewritten);
    // The leading byte exists in both forms and cancels out. Going from 78 to 81 82 therefore
    // gives a delta of 1.
    const int32_t delta = static_cast<int32_t>(count) - static_cast<int32_t>(oldLongFormBytes);
    // Block sizes and positions still describe the old layout and must follow at once. Otherwise
    // later length fields would be looked up at wrong bytes and DumpSignature would reject the
    // sizes.
    UpdateTemplateBlockSizes(position, delta);
    UpdateTemplateOffsetsWithNewLenght(position, delta);
    accumulated += delta;
}

uint32_t Pkcs7Builder::UpdateTemplateBlockSizes(uint32_t position, int32_t delta)
{
    uint64_t start = 0;
    for (int i = 0; i < blockCount; ++i) {
        // Finds the block holding the position by adding up sizes: with blocks of 10 and 20 bytes,
        // position 15 falls in the second. Empty blocks are passed over.
        if (position < start + blockSizes[i]) {
            blockSizes[i] = static_cast<uint32_t>(int64_t{blockSizes[i]} + delta);
            return blockSizes[i];
        }
        start += blockSizes[i];
    }
    return blockSizes[blockCount - 1];
}

void Pkcs7Builder::UpdateTemplateOffsetsWithNewLenght(uint32_t position, int32_t delta)
{
    if (encryptedHashOffset > position) {
        encryptedHashOffset = static_cast<uint32_t>(int64_t{encryptedHashOffset} + delta);
    }
    for (auto& list : lengthFieldLists) {
        for (int32_t& entry : list.positions) {
            // Strictly greater, because the rewritten field still begins at the same position;
            // only what follows it moves.
            if (entry > static_cast<int32_t>(position)) {
                entry += delta;
            }
        }
    }
}

// The first piece goes between blocks 3 and 4, the second after block 6. A null argument keeps the
// earlier value. Call this before InjectEncryptedHash, which counts and writes both.
void Pkcs7Builder::AddTimestampInfo(const Binary* first, const Binary* second)
{
    if (first != nullptr) {
        timestampInfo = *first;
    }
    if (second != nullptr) {
        trailingTimestampInfo = *second;
    }
}

// Must match what DumpSignature writes ahead of block 6. Paired pieces count twice, and the
// trailing timestamp is left out because it comes after that block. A first paired piece of 10
// bytes and attributes of 100 give 120.
uint64_t Pkcs7Builder::InsertedBeforeBlock6() const
{
    return timestampInfo.length + block2Insert.size() + crossCertificateInfo.length + authenticatedAttributes.size() +
           2 * firstPairedInsert.size() + 2 * secondPairedInsert.size();
}

// Call this once per builder: a second call would add the timestamp lengths again and start from
// an offset that has already been shifted.
Bytes Pkcs7Builder::InjectEncryptedHash(const Binary& encryptedHash)
{
    UpdateTemplateLenghtsWithTimestampAndCrossCertificateInfo();
    // Computed after the lengths are updated, since a widened field moves the hash offset.
    // Template offset 400 with 120 inserted bytes becomes 520 in the signature.
    const uint64_t offset = encryptedHashOffset + InsertedBeforeBlock6();
    Bytes signature;
    DumpSignature(signature);
    // The difference is the inserted amount again. A 656-byte template then ends at 776, so a hash
    // of 256 bytes at 520 just fits and cannot run into the trailing timestamp.
    const uint64_t block6End = offset - encryptedHashOffset + templateData.size();
    if (encryptedHash.length != 0 && (encryptedHash.data == nullptr || offset + encryptedHash.length > block6End)) {
        Corrupted("the encrypted hash does not fit its reserved place");
    }
    if (encryptedHash.length != 0) {
        // Overwrites reserved bytes without moving anything. A shorter hash leaves the rest of the
        // place as the template had it.
        std::memcpy(signature.data() + offset, encryptedHash.data, encryptedHash.length);
    }
    encryptedHashOffset = static_cast<uint32_t>(offset);
    return signature;
}

void Pkcs7Builder::DumpSignature(Bytes& out) const
{
    // Ensures that the blocks below cover the template exactly, without reading past its end or
    // dropping bytes.
    if (std::accumulate(blockSizes.begin(), blockSizes.end(), uint64_t{0}) != templateData.size()) {
        Corrupted("its block sizes do not add up to its data length");
    }
    Bytes signature;
    signature.reserve(templateData.size() + InsertedBeforeBlock6() + trailingTimestampInfo.length);
    // Each call moves position on, so the blocks must be requested in ascending order without
    // gaps.
    const auto block = [&](int index, uint64_t& position) {
        Append(signature, templateData.data() + position, blockSizes[index]);
        position += blockSizes[index];
    };
    uint64_t position = 0;
    block(0, position);
    Append(signature, firstPairedInsert.data(), firstPairedInsert.size());
    block(1, position);
    Append(signature, secondPairedInsert.data(), secondPairedInsert.size());
    block(2, position);
    Append(signature, block2Insert.data(), block2Insert.size());
    block(3, position);
    Append(signature, timestampInfo.data, timestampInfo.length);
    Append(signature, crossCertificateInfo.data, crossCertificateInfo.length);
    block(4, position);
    Append(signature, firstPairedInsert.data(), firstPairedInsert.size());
    block(5, position);
    Append(signature, secondPairedInsert.data(), secondPairedInsert.size());
    Append(signature, authenticatedAttributes.data(), authenticatedAttributes.size());
    block(6, position);
    Append(signature, trailingTimestampInfo.data, trailingTimestampInfo.length);
    out = std::move(signature);
}

// The source position is not derived from index: the caller starts at 0 and goes through the
// blocks in order, as both positions advance by the block size. The buffer must already be large
// enough. On an exception neither position has moved.
uint32_t Pkcs7Builder::DumpTemplateBlock(Bytes& buffer, uint16_t index, uint32_t& sourcePosition,
                                         uint32_t& targetPosition) const
{
    if (index >= blockCount) {
        throw ArgumentException("No such template block");
    }
    const uint32_t size = blockSizes[index];
    if (uint64_t{sourcePosition} + size > templateData.size() || uint64_t{targetPosition} + size > buffer.size()) {
        throw OutOfRangeException("A template block does not fit");
    }
    std::memcpy(buffer.data() + targetPosition, templateData.data() + sourcePosition, size);
    sourcePosition += size;
    targetPosition += size;
    return size;
}

// Ignores the description and hands out the stored digest, which then becomes the message-digest
// attribute.
uint32_t Pkcs7BuilderForMacOS::GetMessageDigest(const Binary*, Bytes& out)
{
    out = messageDigest;
    return static_cast<uint32_t>(out.size());
}

// The PKCS#7 data identifier, in the dotted text form that BuildObjectIdentifier is given for the
// content-type attribute.
std::string Pkcs7BuilderForMacOS::GetContentType()
{
    return "1.2.840.113549.1.7.1";
}

uint32_t Pkcs7BuilderForJar::GetMessageDigest(const Binary*, Bytes&)
{
    throw NotImplementedException("Pkcs7BuilderForJar::GetMessageDigest is not implemented");
}

std::string Pkcs7BuilderForJar::GetContentType()
{
    throw NotImplementedException("Pkcs7BuilderForJar::GetContentType is not implemented");
}

}  // namespace pkcs7internal
