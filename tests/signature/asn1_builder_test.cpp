/*
 * Compares the encoder results with hand-written DER bytes, then feeds the reading side both good
 * and malformed input. The encoders fill a caller-supplied Bytes and return its expected size, and
 * one vector is reused from call to call, so a full comparison after reuse also shows that old
 * bytes are replaced and not appended to. The readers take a pointer and a length, and input that
 * runs past that length has to end in a typed exception. The helpers hold no state, so the tests
 * do not depend on their order.
 */
#include "signature/asn1_builder.h"
#include "signature/base.h"
#include "signature/library_exceptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using asn::ASN1Builder;
using soapWrap::Bytes;

namespace {

// The last argument selects upper-case digits, which the expected strings here use.
std::string Hex(const Bytes& bytes)
{
    return Base::DumpBufferToString(bytes.data(), bytes.size(), true);
}

// Byte i holds i, so for the sizes used here (5 and 200) no value repeats and a shifted or
// shortened copy shows up.
Bytes Content(size_t size)
{
    Bytes content(size);
    for (size_t i = 0; i < size; ++i) {
        content[i] = static_cast<unsigned char>(i);
    }
    return content;
}

TEST(Asn1Builder, SequencesAndSetsWrapTheirContent)
{
    for (unsigned char tag : {0x30, 0x31}) {
        Bytes out;
        const Bytes five = Content(5);
        const uint32_t size = tag == 0x30 ? ASN1Builder::BuildSequence(five.data(), 5, out)
                                          : ASN1Builder::BuildSet(five.data(), 5, out);
        // Five content bytes plus one tag byte and one length byte.
        EXPECT_EQ(size, 7u);
        EXPECT_EQ(out[0], tag);
        // Two hex digits are skipped because the tag was compared above; the rest is the length 05
        // and the content.
        EXPECT_EQ(Hex(out).substr(2), "050001020304");

        const Bytes big = Content(200);
        const uint32_t bigSize = tag == 0x30 ? ASN1Builder::BuildSequence(big.data(), 200, out)
                                             : ASN1Builder::BuildSet(big.data(), 200, out);
        // 200 is above 127, so the length needs the long form: 81 announces one length octet and
        // C8 is 200. The header is then three bytes, which gives 203 and puts the content at
        // offset 3.
        EXPECT_EQ(bigSize, 203u);
        EXPECT_EQ(Hex(out).substr(0, 6), (tag == 0x30 ? "3081C8" : "3181C8"));
        EXPECT_EQ(std::memcmp(out.data() + 3, big.data(), 200), 0);
    }
}

TEST(Asn1Builder, HeaderWriters)
{
    Bytes out;
    // This overload writes only tag and length, so the result counts the header alone. 127 is the
    // last length that fits the short form; 128 already needs 81 80.
    EXPECT_EQ(ASN1Builder::BuildSet(127, out), 2u);
    EXPECT_EQ(Hex(out), "317F");
    EXPECT_EQ(ASN1Builder::BuildSet(128, out), 3u);
    EXPECT_EQ(Hex(out), "318180");
    // 65536 is 0x010000 and takes three length octets after 83, hence a header of 1 + 1 + 3 = 5
    // bytes.
    EXPECT_EQ(ASN1Builder::BuildSet(65536, out), 5u);
    EXPECT_EQ(Hex(out), "3183010000");
    EXPECT_EQ(ASN1Builder::BuildSet(0x01000000, out), 6u);
    EXPECT_EQ(Hex(out), "318401000000");
    EXPECT_EQ(ASN1Builder::BuildContextSpecific(3, out), 2u);
    EXPECT_EQ(Hex(out), "A003");
    // The choice number is added to the context-specific tag A0, so choice 2 gives A2, followed by
    // the length 3.
    EXPECT_EQ(ASN1Builder::BuildChoice(2, 3, out), 2u);
    EXPECT_EQ(Hex(out), "A203");
    try {
        ASN1Builder::BuildChoice(5, 3, out);
        // Reached only if nothing was thrown. An exception of another type is not caught here and
        // fails the test as well.
        ADD_FAILURE() << "choice 5 accepted";
    } catch (const Pkcs7InnerException& e) {
        EXPECT_STREQ(e.what(), "Error during processing PKCS7 structure: illegal ASN.1 choice");
    }
    EXPECT_EQ(ASN1Builder::BuildNull(out), 2u);
    EXPECT_EQ(Hex(out), "0500");
}

TEST(Asn1Builder, ObjectIdentifiers)
{
    Bytes out;
    // The first two arcs share a byte, 1 * 40 + 2 = 42 = 2A. Later arcs are base 128 with the high
    // bit set on all but the last byte: 840 = 6 * 128 + 72 gives 86 48. Nine content bytes and the
    // two header bytes make 11.
    EXPECT_EQ(ASN1Builder::BuildObjectIdentifier("1.2.840.113549.1.9.4", out), 11u);
    EXPECT_EQ(Hex(out), "06092A864886F70D010904");
    Bytes again;
    // Encoding the same identifier again must repeat the bytes, and a neighbour that differs in
    // its last arc must change just the final byte, so a remembered result cannot be returned for
    // the wrong text.
    ASN1Builder::BuildObjectIdentifier("1.2.840.113549.1.9.4", again);
    EXPECT_EQ(out, again);
    ASN1Builder::BuildObjectIdentifier("1.2.840.113549.1.9.3", out);
    EXPECT_EQ(Hex(out), "06092A864886F70D010903");
    ASN1Builder::BuildObjectIdentifier("1.3.6.1.4.1.99999.12345.1", out);
    EXPECT_EQ(Hex(out), "060B2B06010401868D1FE03901") << "an identifier OpenSSL does not know";
    EXPECT_THROW(ASN1Builder::BuildObjectIdentifier("not an identifier", out), ArgumentException);
}

TEST(Asn1Builder, StringEncoders)
{
    Bytes out;
    const unsigned char data[] = {0xDE, 0xAD};
    EXPECT_EQ(ASN1Builder::BuildOctetString(data, 2, false, out), 4u);
    EXPECT_EQ(Hex(out), "0402DEAD");
    EXPECT_EQ(ASN1Builder::BuildLinkString("ab", 2, false, out), 4u);
    EXPECT_EQ(Hex(out), "16026162");
    Bytes wide;
    // Each character becomes two bytes, high byte first: 00 41 for the letter A and 00 E9 for the
    // accented e.
    EXPECT_EQ(ASN1Builder::String2Byte(L"A\u00E9", wide), 4u);
    EXPECT_EQ(Hex(wide), "004100E9");
    ASN1Builder::BuildSpcString(wide.data(), 4, false, out);
    EXPECT_EQ(Hex(out), "1E04004100E9");
    ASN1Builder::BuildBitString(data, 2, false, out);
    EXPECT_EQ(out[0], 0x03);

    try {
        // The boolean asks for a context-specific tag, which the IA5 and octet string builders
        // refuse with an argument error.
        ASN1Builder::BuildLinkString("ab", 2, true, out);
        ADD_FAILURE() << "context-specific accepted";
    } catch (const ArgumentException& e) {
        EXPECT_STREQ(e.what(), "Invalid argument: ASN1_IA5STRING cannot be content-specific");
    }
    EXPECT_THROW(ASN1Builder::BuildOctetString(data, 2, true, out), ArgumentException);
}

TEST(Asn1Builder, UtcTimeEncoding)
{
    Bytes out;
    // Thirteen characters of the form YYMMDDhhmmssZ plus a two-byte header.
    EXPECT_EQ(ASN1Builder::BuildUTC(1672574400, out), 15u);
    EXPECT_EQ(std::string(out.begin() + 2, out.end()), "230101120000Z");
    EXPECT_EQ(out[0], 0x17);
    // The two-digit year covers 1950 to 2049, so a later date must be refused instead of wrapping
    // into the wrong century.
    EXPECT_THROW(ASN1Builder::BuildUTC(4102444800LL, out), Pkcs7InnerException) << "2100 has no UTCTime";
}

// lengthBytes counts the octets after the first length byte, so it is 0 for the short form.
struct HeaderCase {
    const char* name;
    Bytes bytes;
    uint32_t length;
    uint8_t lengthBytes;
};

TEST(Asn1Builder, GetASNTagSizeReadsDefiniteLengths)
{
    // The inputs stop after the header, so the function must report the length without asking for
    // the content to be present. In the second case 82 announces two octets, and 01 00 is 256.
    const HeaderCase cases[] = {
        {"short", {0x04, 0x05}, 5, 0},
        {"two bytes", {0x30, 0x82, 0x01, 0x00}, 256, 2},
        {"four bytes", {0x30, 0x84, 0x12, 0x34, 0x56, 0x78}, 0x12345678, 4},
    };
    for (const auto& c : cases) {
        // No case expects 99, so an output that was never written is noticed.
        uint8_t lengthBytes = 99;
        EXPECT_EQ(ASN1Builder::GetASNTagSize(c.bytes.data(), c.bytes.size(), lengthBytes), c.length) << c.name;
        EXPECT_EQ(lengthBytes, c.lengthBytes) << c.name;
    }
}

TEST(Asn1Builder, GetASNTagSizeRefusesIndefiniteLongAndTruncatedHeaders)
{
    uint8_t lengthBytes = 0;
    const Bytes indefinite = {0x30, 0x80};
    try {
        ASN1Builder::GetASNTagSize(indefinite.data(), indefinite.size(), lengthBytes);
        ADD_FAILURE();
    } catch (const NotSupportedException& e) {
        EXPECT_STREQ(e.what(), "ASN.1 tags with indefinite length are not supported.");
    }
    // 85 announces five length octets, more than the 32-bit result can hold.
    const Bytes tooLong = {0x30, 0x85, 1, 1, 1, 1, 1};
    try {
        ASN1Builder::GetASNTagSize(tooLong.data(), tooLong.size(), lengthBytes);
        ADD_FAILURE();
    } catch (const NotSupportedException& e) {
        EXPECT_STREQ(e.what(), "ASN.1 tags with size more that 4 bytes are not supported");
    }
    // The length octets lie past the bytes present: they must not be read.
    const Bytes truncated = {0x30, 0x84, 0x01};
    EXPECT_THROW(ASN1Builder::GetASNTagSize(truncated.data(), truncated.size(), lengthBytes), Pkcs7InnerException);
    // With a size of 1 even the first length byte lies outside the input.
    EXPECT_THROW(ASN1Builder::GetASNTagSize(truncated.data(), 1, lengthBytes), Pkcs7InnerException);
}

TEST(Asn1Builder, DiveAndJumpStayInsideTheBytes)
{
    const Bytes element = {0x30, 0x03, 0x01, 0x01, 0xFF};
    // Diving stops at the content, after the two header bytes; jumping also passes the three
    // content bytes and ends at 5, one past the end.
    EXPECT_EQ(ASN1Builder::DiveIntoTag(element.data(), element.size()), element.data() + 2);
    EXPECT_EQ(ASN1Builder::JumpOverTag(element.data(), element.size()), element.data() + 5);
    EXPECT_THROW(ASN1Builder::JumpOverTag(element.data(), 4), Pkcs7InnerException);
    // Six header bytes plus 0xFFFFFFFF would wrap to 5 in 32-bit arithmetic and seem to fit into
    // the six bytes given.
    const Bytes huge = {0x30, 0x84, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_THROW(ASN1Builder::JumpOverTag(huge.data(), huge.size()), Pkcs7InnerException);
}

struct TimeCase {
    const char* text;
    int64_t expected;  // -1: refused as out of range, -2: refused as unreadable
};

TEST(Asn1Builder, TimeTextsToSeconds)
{
    // Thirteen characters carry a two-digit year, where 49 means 2049 and 50 means 1950; fifteen
    // characters carry the full year. Second 0 is accepted, so -1 here is only a marker of this
    // table.
    const TimeCase cases[] = {
        {"230101120000Z", 1672574400},
        {"20230101120000Z", 1672574400},
        {"491231235959Z", 2524607999},   // 2049
        {"500101000000Z", -1},           // 1950: before 1970
        {"690101000000Z", -1},           // 1969
        {"700101000000Z", 0},            // 1970
        {"19691231235959Z", -1},
        {"99991231235959Z", 253402300799LL},
        {"20231301000000Z", -1},         // month 13
        {"2023010112Z", -2},
        {"", -2},
        {"23O101120000Z", -2},
    };
    for (const auto& c : cases) {
        const uint64_t length = std::strlen(c.text);
        if (c.expected >= 0) {
            EXPECT_EQ(ASN1Builder::UTCCentralizedTime2time_t(c.text, length), c.expected) << c.text;
            continue;
        }
        try {
            ASN1Builder::UTCCentralizedTime2time_t(c.text, length);
            ADD_FAILURE() << c.text << " accepted";
        } catch (const Pkcs7InnerException& e) {
            // The negative marker picks which of the two messages must appear.
            const char* expected = c.expected == -1 ? "Cannot convert provided UTC time to time_t"
                                                    : "Cannot parse timestamp UTC field";
            EXPECT_EQ(std::string(e.what()), std::string("Error during processing PKCS7 structure: ") + expected)
                << c.text;
        }
    }
    // Only the given length is read.
    EXPECT_THROW(ASN1Builder::UTCCentralizedTime2time_t("230101120000Z", 11), Pkcs7InnerException);
}

TEST(Asn1Builder, IntegerConverters)
{
    Bytes out;
    // Zero still takes one byte; larger values use as few bytes as they need, high byte first.
    EXPECT_EQ(ASN1Builder::Int2Byte(0, out), 1u);
    EXPECT_EQ(Hex(out), "00");
    EXPECT_EQ(ASN1Builder::Int2Byte(0x1234, out), 2u);
    EXPECT_EQ(Hex(out), "1234");
    EXPECT_EQ(ASN1Builder::Int2Byte(0x01020304, out), 4u);
    EXPECT_EQ(Hex(out), "01020304");
    EXPECT_EQ(ASN1Builder::ShortInt2Byte(0x80, out), 1u);
    EXPECT_EQ(Hex(out), "80");
    EXPECT_EQ(ASN1Builder::ShortInt2Byte(0x1234, out), 2u);
    const unsigned char bytes[] = {1, 2, 3};
    // 1 * 65536 + 2 * 256 + 3 = 66051. No bytes at all count as 0.
    EXPECT_EQ(ASN1Builder::Byte2Int32(bytes, 3), 66051u);
    EXPECT_EQ(ASN1Builder::Byte2Int32(bytes, 0), 0u);
    EXPECT_EQ(ASN1Builder::IntSizeInBytes(255), 1u);
    EXPECT_EQ(ASN1Builder::IntSizeInBytes(256), 2u);
    EXPECT_EQ(ASN1Builder::IntSizeInBytes(0xFFFFFF), 3u);
    EXPECT_EQ(ASN1Builder::IntSizeInBytes(0x1000000), 4u);
}

}  // namespace
