/*
 * Checks digest values against the openssl command line and fixed known answers, and then the
 * lookup functions that map between algorithms, NIDs, lengths and object identifiers. A digest
 * object is fed by Update and finished by the first GetValue, after which the value is cached;
 * Reinitialize is needed before new input. DigestOf wraps that sequence for a whole buffer, so the
 * comparison can vary the number of pieces without changing the expected result.
 */
#include "signature/base.h"
#include "signature/digest.h"
#include "signature/library_exceptions.h"
#include "tests/signature/openssl_tool.h"
#include "tests/support/temp_tree.h"

#include <openssl/obj_mac.h>

#include <QRandomGenerator>

#include <gtest/gtest.h>

using soapWrap::HashAlgorithm;
namespace Testing = ZolvaInstaller::Testing;

namespace {

// Without the upper-case flag the text is in lower case, as the openssl tool prints it.
std::string Hex(const unsigned char* bytes, uint32_t length)
{
    return Base::DumpBufferToString(bytes, length);
}

// Splits the data into at most the given number of pieces, rounding the step up: 100000 bytes in 7
// pieces use a step of 14286, six full pieces and a last one of 14284. Empty data leads to no
// Update call at all.
std::string DigestOf(HashAlgorithm algorithm, const QByteArray& data, size_t pieces)
{
    Digest digest(algorithm);
    // The check avoids a division by zero; the loop then tests for a zero step, with which the
    // offset would never advance.
    const size_t step = pieces == 0 ? 0 : (data.size() + pieces - 1) / pieces;
    for (qsizetype offset = 0; step != 0 && offset < data.size(); offset += step) {
        digest.Update(data.constData() + offset, std::min<size_t>(step, data.size() - offset));
    }
    return Hex(digest.GetValue(), digest.GetLength());
}

// The name is the option passed to openssl dgst, and the length is in bytes, half the number of
// hex digits.
struct AlgorithmCase {
    HashAlgorithm algorithm;
    const char* opensslName;
    uint32_t length;
};

const AlgorithmCase algorithms[] = {
    {HashAlgorithm::SHA1, "-sha1", 20},     {HashAlgorithm::MD5, "-md5", 16},
    {HashAlgorithm::SHA224, "-sha224", 28}, {HashAlgorithm::SHA256, "-sha256", 32},
    {HashAlgorithm::SHA384, "-sha384", 48}, {HashAlgorithm::SHA512, "-sha512", 64},
};

TEST(Digest, EqualsOpensslToolOnGeneratedFiles)
{
    Testing::TempTree tree;
    for (qsizetype size : {0, 1, 8191, 8192, 100000}) {
        QByteArray data(size, Qt::Uninitialized);
        for (auto& byte : data) {
            // The content differs from run to run, so the expected value has to come from the tool
            // and cannot be a constant.
            byte = static_cast<char>(QRandomGenerator::global()->bounded(256));
        }
        const QString path = tree.WriteFile(QString("data-%1.bin").arg(size), data);
        for (const auto& c : algorithms) {
            const QByteArray output = Testing::RunOpensslOrFail({"dgst", c.opensslName, "-r", path});
            // With -r the tool prints the digest, a space and then the file name, so the text
            // before the first space is the digest.
            const std::string expected = output.left(output.indexOf(' ')).toStdString();
            EXPECT_EQ(DigestOf(c.algorithm, data, 1), expected) << c.opensslName << " size " << size;
            // Splitting the input must not change the result. For the one-byte file the step is 1,
            // so there is still a single piece.
            EXPECT_EQ(DigestOf(c.algorithm, data, 7), expected) << c.opensslName << " in pieces, size " << size;
            EXPECT_EQ(Digest(c.algorithm).GetLength(), c.length);
            EXPECT_EQ(Digest::GetLength(c.algorithm), c.length);
        }
    }
}

TEST(Digest, NoInputGivesTheDigestOfTheEmptyString)
{
    // One object never sees Update and the other gets zero bytes; both must finish to the same
    // value.
    Digest none(HashAlgorithm::SHA256);
    Digest empty(HashAlgorithm::SHA256);
    empty.Update("", 0);
    const std::string expected = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    EXPECT_EQ(Hex(none.GetValue(), 32), expected);
    EXPECT_EQ(Hex(empty.GetValue(), 32), expected);
}

TEST(Digest, CachedValueIsKeptUntilReinitialised)
{
    Digest digest(HashAlgorithm::SHA256);
    digest.Update("abc", 3);
    // The bytes are turned into text at once, so the later comparison does not rely on the pointer
    // staying valid.
    const unsigned char* first = digest.GetValue();
    const std::string abc = Hex(first, 32);
    EXPECT_EQ(abc, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Hex(digest.GetValue(), 32), abc) << "the context is finished only once";

    digest.Reinitialize();
    // The input differs from the first one, so a cached value left over from it would be noticed.
    digest.Update("abcd", 4);
    EXPECT_EQ(Hex(digest.GetValue(), 32), "88d4266fd4e6338d13b845fcf289579d209c897823b9217da3e161936f031589")
        << "a new computation must not return the old value";
}

TEST(Digest, CopyContinuesFromTheSameState)
{
    Digest digest(HashAlgorithm::SHA512);
    digest.Update("part one", 8);
    // Taken in the middle of the input, the copy must carry the first eight bytes along; one that
    // started afresh would hash only the second half.
    std::unique_ptr<DigestBase> copy = digest.Copy();
    digest.Update(" and two", 8);
    copy->Update(" and two", 8);
    EXPECT_EQ(Hex(copy->GetValue(), 64), Hex(digest.GetValue(), 64));
    EXPECT_EQ(copy->GetType(), HashAlgorithm::SHA512);
}

TEST(Digest, UnknownAlgorithmsAreRefused)
{
    // The casts produce values outside the supported algorithms. The constructor itself must
    // throw, before any input is given.
    for (int value : {6, 7, -1}) {
        try {
            Digest digest(static_cast<HashAlgorithm>(value));
            ADD_FAILURE() << value << " accepted";
        } catch (const DigestException& e) {
            EXPECT_STREQ(e.what(), "Digest calculation error: Undefined type of digest");
        }
    }
    Digest sha1(HashAlgorithm::SHA1);
    EXPECT_EQ(sha1.GetTypeName(), "SHA1");
}

TEST(Digest, LookUpsByNidLengthAndIdentifier)
{
    // A plain digest NID and the NID of RSA combined with that digest lead to the same algorithm,
    // so callers can pass either kind.
    const std::pair<int, HashAlgorithm> nids[] = {
        {NID_sha1, HashAlgorithm::SHA1},     {NID_sha1WithRSAEncryption, HashAlgorithm::SHA1},
        {NID_md5, HashAlgorithm::MD5},       {NID_md5WithRSAEncryption, HashAlgorithm::MD5},
        {NID_sha224, HashAlgorithm::SHA224}, {NID_sha224WithRSAEncryption, HashAlgorithm::SHA224},
        {NID_sha256, HashAlgorithm::SHA256}, {NID_sha256WithRSAEncryption, HashAlgorithm::SHA256},
        {NID_sha384, HashAlgorithm::SHA384}, {NID_sha384WithRSAEncryption, HashAlgorithm::SHA384},
        {NID_sha512, HashAlgorithm::SHA512}, {NID_sha512WithRSAEncryption, HashAlgorithm::SHA512},
    };
    for (const auto& [nid, algorithm] : nids) {
        EXPECT_EQ(Digest::GetTypeByNid(nid), algorithm) << nid;
    }
    EXPECT_EQ(Digest::GetTypeByNid(65), HashAlgorithm::SHA1);
    EXPECT_EQ(Digest::GetTypeByNid(668), HashAlgorithm::SHA256);
    // Undefined, a digest of another family, and an RSA key type that names no digest.
    for (int nid : {0, NID_sha3_256, NID_rsaEncryption}) {
        try {
            Digest::GetTypeByNid(nid);
            ADD_FAILURE() << nid << " accepted";
        } catch (const NotSupportedFileFormatException& e) {
            EXPECT_STREQ(e.what(), "File operation error: File format is not supported: "
                                   "Unknown object Numerical Identifier (NID) for hash algorithm");
        }
    }
    EXPECT_EQ(Digest::GetNID(HashAlgorithm::SHA384), NID_sha384);
    EXPECT_THROW(Digest::GetNID(HashAlgorithm::PEHeaderHash), NotSupportedFileFormatException);

    EXPECT_EQ(Digest::GetTypeByLength(20), HashAlgorithm::SHA1);
    EXPECT_EQ(Digest::GetTypeByLength(16), HashAlgorithm::MD5);
    EXPECT_EQ(Digest::GetTypeByLength(64), HashAlgorithm::SHA512);
    // None of these byte counts belongs to a supported digest; zero must not pick a default.
    for (uint32_t length : {0u, 24u, 40u}) {
        EXPECT_THROW(Digest::GetTypeByLength(length), DigestException) << length;
    }

    // These are the content octets of the identifiers, without the 06 tag and the length byte.
    const unsigned char sha1[] = {0x2B, 0x0E, 0x03, 0x02, 0x1A};
    const unsigned char md5[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x02, 0x05};
    unsigned char sha2[] = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x04};
    EXPECT_EQ(Digest::GetTypeByOid({sha1, 5}), HashAlgorithm::SHA1);
    EXPECT_EQ(Digest::GetTypeByOid({md5, 8}), HashAlgorithm::MD5);
    EXPECT_EQ(Digest::GetTypeByOid({sha2, 9}), HashAlgorithm::SHA224);
    // Only the final byte changes from 04 to 05, which shows that the whole identifier is compared
    // and not just its common prefix.
    sha2[8] = 0x05;
    EXPECT_THROW(Digest::GetTypeByOid({sha2, 9}), Pkcs7InnerException) << "final byte 05";
    EXPECT_THROW(Digest::GetTypeByOid({sha1, 4}), Pkcs7InnerException) << "shortened identifier";
}

TEST(Digest, NamesAndIdentifierTexts)
{
    // This form has a hyphen, even for MD-5, while GetTypeName returns SHA1 without one, so the
    // two texts are not interchangeable.
    EXPECT_EQ(Digest::GetName(HashAlgorithm::SHA256), "SHA-256");
    EXPECT_EQ(Digest::GetName(HashAlgorithm::MD5), "MD-5");
    EXPECT_THROW(Digest::GetName(HashAlgorithm::PEHeaderHash), NotSupportedException);
    EXPECT_EQ(Digest::GetOidString(HashAlgorithm::SHA512), "2.16.840.1.101.3.4.2.3");
    try {
        // The static lookup has no text for MD5 and throws, although an MD5 object returns its
        // identifier through GetAlgorithmIdentifier.
        Digest::GetOidString(HashAlgorithm::MD5);
        ADD_FAILURE();
    } catch (const NotImplementedException& e) {
        EXPECT_STREQ(e.what(), "Not implemented: Not implemented");
    }
    EXPECT_THROW(Digest::GetOidString(HashAlgorithm::PEHeaderHash), Pkcs7InnerException);
    EXPECT_EQ(Digest(HashAlgorithm::MD5).GetAlgorithmIdentifier(), "1.2.840.113549.2.5");
    EXPECT_EQ(Digest(HashAlgorithm::SHA1).GetAlgorithmIdentifier(), "1.3.14.3.2.26");
}

}  // namespace
