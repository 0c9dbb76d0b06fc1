/*
 * Checks how the PKCS#7 builders turn a byte template into a finished signature. The helpers write
 * templates with seven blocks, and each test hands one to a builder and compares the resulting
 * bytes. The order of calls matters: the pieces are set first, UpdateTemplateLenghts then adds the
 * size of the attributes to the recorded DER lengths, and InjectEncryptedHash joins blocks, pieces
 * and hash. Templates that contradict themselves must end in an exception.
 */
#include "signature/base.h"
#include "signature/digest.h"
#include "signature/library_exceptions.h"
#include "signature/pkcs7_builder.h"

#include <gtest/gtest.h>

using pkcs7internal::Pkcs7BuilderForJar;
using pkcs7internal::Pkcs7BuilderForMacOS;
using soapWrap::Binary;
using soapWrap::Bytes;

namespace {

// The last argument asks for upper-case digits, which the expected strings below use.
std::string Hex(const Bytes& bytes)
{
    return Base::DumpBufferToString(bytes.data(), bytes.size(), true);
}

// Builds a template: offset, seven (size, positions) blocks, data.
Bytes Template(uint16_t offset, const std::vector<std::pair<uint16_t, std::vector<uint16_t>>>& blocks,
               const Bytes& data)
{
    // Numbers are 16 bits wide with the high byte first, so offset 2 becomes 00 02. The count of
    // positions has a single byte, which limits a list to 255 entries.
    Bytes out = {static_cast<unsigned char>(offset >> 8), static_cast<unsigned char>(offset)};
    for (const auto& [size, positions] : blocks) {
        out.push_back(static_cast<unsigned char>(size >> 8));
        out.push_back(static_cast<unsigned char>(size));
        out.push_back(static_cast<unsigned char>(positions.size()));
        for (uint16_t position : positions) {
            out.push_back(static_cast<unsigned char>(position >> 8));
            out.push_back(static_cast<unsigned char>(position));
        }
    }
    out.push_back(static_cast<unsigned char>(data.size() >> 8));
    out.push_back(static_cast<unsigned char>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Blocks 0 to 5 empty; block 6 holds `data` with list 6 naming `positions`.
Bytes Block6Template(uint16_t offset, const std::vector<uint16_t>& positions, const Bytes& data)
{
    std::vector<std::pair<uint16_t, std::vector<uint16_t>>> blocks(6, {0, {}});
    blocks.push_back({static_cast<uint16_t>(data.size()), positions});
    return Template(offset, blocks, data);
}

// The smallest template in use, a single zero data byte, for tests that look only at the
// attributes.
const Bytes minimal = Block6Template(0, {}, {0x00});

TEST(Pkcs7Builder, PreparedAttributesHaveTheirDerForm)
{
    Pkcs7BuilderForMacOS builder(soapWrap::View(minimal));
    Bytes out;
    // The 26 bytes are a two-byte header and 0x18 = 24 bytes of content: 11 for the identifier and
    // 13 for the SET around the second identifier.
    EXPECT_EQ(builder.PrepareContentTypeAuthenticatedAttribute(out), 26u);
    EXPECT_EQ(Hex(out), "301806092A864886F70D010903310B06092A864886F70D010701");

    Bytes digest(32, 0xAB);
    builder.SetMessageDigest(digest);
    // The same buffer is passed again and must be replaced, not appended to. The size is 17 header
    // bytes, which are the 34 hex digits compared below, plus the 32 digest bytes.
    EXPECT_EQ(builder.PrepareMessageDigestAuthenticatedAttribute(out), 49u);
    EXPECT_EQ(Hex(out).substr(0, 34), "302F06092A864886F70D01090431220420");
    EXPECT_EQ(Hex(out).substr(34), Hex(digest));

    // Time 0 means no signing time: nothing is produced and the old content of the buffer is
    // cleared.
    EXPECT_EQ(builder.PrepareSigningTimeAuthenticatedAttribute(0, out), 0u);
    EXPECT_TRUE(out.empty());
    // 1672574400 is 2023-01-01 12:00:00 UTC, written as a UTCTime with a two-digit year; its 13
    // characters follow 17 header bytes.
    EXPECT_EQ(builder.PrepareSigningTimeAuthenticatedAttribute(1672574400, out), 30u);
    EXPECT_EQ(Hex(out).substr(0, 34), "301C06092A864886F70D010905310F170D");
    EXPECT_EQ(std::string(out.begin() + 17, out.end()), "230101120000Z");
    EXPECT_EQ(builder.PrepareDigestAlgorithmAdditionalData(out), 0u);

    Pkcs7BuilderForJar jar(soapWrap::View(minimal));
    try {
        jar.PrepareContentTypeAuthenticatedAttribute(out);
        ADD_FAILURE();
    } catch (const NotImplementedException& e) {
        EXPECT_STREQ(e.what(), "Not implemented: Pkcs7BuilderForJar::GetContentType is not implemented");
    }
    EXPECT_THROW(jar.PrepareMessageDigestAuthenticatedAttribute(out), NotImplementedException);
}

TEST(Pkcs7Builder, AttributesAreHashedAsASetOf)
{
    Pkcs7BuilderForMacOS builder(soapWrap::View(minimal));
    // Without attributes there is nothing to hash, and the answer is null rather than an
    // exception.
    EXPECT_EQ(builder.GetHashOfAuthenticatedAttributes(soapWrap::HashAlgorithm::SHA256), nullptr);
    const Bytes attributes = {0xA0, 0x03, 0x02, 0x01, 0x05};
    builder.SetAuthenticatedAttributes(attributes);
    auto hash = builder.GetHashOfAuthenticatedAttributes(soapWrap::HashAlgorithm::SHA256);
    ASSERT_TRUE(hash);
    Digest expected(soapWrap::HashAlgorithm::SHA256);
    // CMS stores the attributes under the tag A0 but signs them as a SET OF, so only the first
    // byte differs in the hashed form. The stored bytes must still begin with A0 afterwards.
    const unsigned char asSet[] = {0x31, 0x03, 0x02, 0x01, 0x05};
    expected.Update(asSet, sizeof asSet);
    EXPECT_EQ(Base::DumpBufferToString(hash->GetValue(), 32), Base::DumpBufferToString(expected.GetValue(), 32));
    EXPECT_EQ(builder.GetAuthenticatedAttributes().front(), 0xA0);
}

TEST(Pkcs7Builder, ShortLengthWidensAndMovesWhatFollows)
{
    // Block 6: 30 7E, then 4 bytes reserved for the encrypted hash at offset 2.
    Pkcs7BuilderForMacOS builder(soapWrap::View(Block6Template(2, {1}, {0x30, 0x7E, 0, 0, 0, 0})));
    // The two attribute bytes raise the length from 7E to 80, that is 126 + 2 = 128. This no
    // longer fits the short form, so 7E becomes 81 80, and the block size and hash offset each
    // grow by one.
    builder.SetAuthenticatedAttributes({0xA0, 0x00});
    builder.UpdateTemplateLenghts();
    EXPECT_EQ(Hex(builder.GetTemplateData()), "30818000000000");
    EXPECT_EQ(builder.GetBlockSize(6), 7u);
    EXPECT_EQ(builder.GetEncryptedHashOffset(), 3u);
    const unsigned char hash[] = {0xDE, 0xAD, 0xBE, 0xEF};
    const Bytes signature = builder.InjectEncryptedHash({hash, 4});
    EXPECT_EQ(signature.size(), 6u + 3u);
    EXPECT_EQ(Hex(signature), "A000308180DEADBEEF");
}

TEST(Pkcs7Builder, NestedLengthsCarryTheWidening)
{
    // Outer 30 81 90 at 0, inner 04 7F at 3; list names the inner first.
    Bytes data = {0x30, 0x81, 0x90, 0x04, 0x7F, 0xAA};
    Pkcs7BuilderForMacOS builder(soapWrap::View(Block6Template(5, {4, 1}, data)));
    builder.SetAuthenticatedAttributes({0x01});
    // The inner length goes from 127 to 128 and needs one more byte. The outer one grows by the
    // attribute byte and by that extra byte, 144 + 1 + 1 = 146 = 0x92, which is why the inner
    // position comes first in the list.
    builder.UpdateTemplateLenghts();
    EXPECT_EQ(Hex(builder.GetTemplateData()), "308192048180AA");

    Pkcs7BuilderForMacOS longForm(soapWrap::View(Block6Template(3, {1}, {0x30, 0x81, 0xF0, 0x00})));
    // 240 + 32 = 272 = 0x0110 exceeds one length byte, so 81 F0 widens to 82 01 10.
    longForm.SetAuthenticatedAttributes(Bytes(0x20, 0));
    longForm.UpdateTemplateLenghts();
    EXPECT_EQ(Hex(longForm.GetTemplateData()), "3082011000");

    Pkcs7BuilderForMacOS inPlace(soapWrap::View(Block6Template(4, {1}, {0x30, 0x82, 0x01, 0x00, 0x00})));
    // 256 + 5 = 261 = 0x0105 still fits the two length bytes, so nothing moves.
    inPlace.SetAuthenticatedAttributes(Bytes(5, 0));
    inPlace.UpdateTemplateLenghts();
    EXPECT_EQ(Hex(inPlace.GetTemplateData()), "3082010500");
}

TEST(Pkcs7Builder, PiecesLandBetweenTheBlocksInOrder)
{
    std::vector<std::pair<uint16_t, std::vector<uint16_t>>> blocks;
    for (int i = 0; i < 7; ++i) {
        blocks.push_back({1, {}});
    }
    const Bytes data = {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6};
    Pkcs7BuilderForMacOS builder(soapWrap::View(Template(6, blocks, data)));
    builder.SetFirstPairedInsert({0x11});
    builder.SetSecondPairedInsert({0x22});
    builder.SetBlock2Insert({0x33});
    builder.SetAuthenticatedAttributes({0xA0});
    const Bytes timestamp = {0x44};
    const Bytes trailing = {0x55};
    const Bytes cross = {0x66};
    const Binary timestampView = soapWrap::View(timestamp);
    const Binary trailingView = soapWrap::View(trailing);
    builder.AddTimestampInfo(&timestampView, &trailingView);
    builder.SetCrossCertificateInfo(soapWrap::View(cross));
    builder.UpdateTemplateLenghts();
    const Bytes signature = builder.InjectEncryptedHash({});
    // The first paired piece follows blocks 0 and 4 and the second blocks 1 and 5. Timestamp and
    // cross certificate follow block 3 in that order, the attributes come right before block 6,
    // and the trailing piece ends the signature.
    EXPECT_EQ(Hex(signature), "B011B122B233B34466B411B522A0B655");
    // After the injection the offset counts from the start of the finished signature: 6 template
    // bytes and 8 inserted ones lie before block 6.
    EXPECT_EQ(builder.GetEncryptedHashOffset(), 14u) << "the hash place is in block 6";
}

TEST(Pkcs7Builder, CorruptTemplatesAreRefused)
{
    Bytes cutShort = Block6Template(0, {}, {0x00, 0x01});
    cutShort.pop_back();
    const std::pair<const char*, Bytes> cases[] = {
        {"empty", {}},
        {"short descriptors", {0x00, 0x00, 0x00}},
        {"data shorter than declared", cutShort},
        {"position outside the data", Block6Template(0, {9}, {0x30, 0x00})},
        {"offset outside", Block6Template(9, {}, {0x30, 0x00})},
    };
    for (const auto& [name, bytes] : cases) {
        EXPECT_THROW(Pkcs7BuilderForMacOS builder(soapWrap::View(bytes)), InvalidFileStructureException) << name;
    }
    // Block sizes that do not add up to the data length.
    std::vector<std::pair<uint16_t, std::vector<uint16_t>>> blocks(7, {1, {}});
    // Seven blocks of one byte need 7 bytes of data, but there are 6.
    EXPECT_THROW(Pkcs7BuilderForMacOS(soapWrap::View(Template(6, blocks, Bytes(6, 0)))),
                 InvalidFileStructureException);

    // A hash larger than its reserved place.
    Pkcs7BuilderForMacOS builder(soapWrap::View(Block6Template(1, {}, {0x30, 0x00})));
    const unsigned char hash[] = {1, 2, 3};
    EXPECT_THROW(builder.InjectEncryptedHash({hash, 3}), InvalidFileStructureException);
    // A recorded length field that is not a DER length.
    Pkcs7BuilderForMacOS indefinite(soapWrap::View(Block6Template(2, {1}, {0x30, 0x80, 0x00})));
    indefinite.SetAuthenticatedAttributes({0x01});
    EXPECT_THROW(indefinite.UpdateTemplateLenghts(), InvalidFileStructureException);
}

}  // namespace
