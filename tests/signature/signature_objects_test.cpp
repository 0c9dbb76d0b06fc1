/*
 * Exercises the signature objects, the signers and the function that turns results into statuses
 * and messages. A signature object is given its PKCS#7 bytes and a digest computed by the caller,
 * and Verify must come before the signed hash can be read. Many tests pass empty bytes on purpose,
 * to show which answers do not depend on them and which exception comes when a step is missing.
 */
#include "signature/digest.h"
#include "signature/library_exceptions.h"
#include "signature/linux_detached_signer.h"
#include "signature/pkcs7_signature.h"
#include "signature/smime_signer.h"
#include "signature/verification_response.h"
#include "tests/signature/verification_helpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using soapWrap::HashAlgorithm;
using SignatureTesting::TestPki;

namespace {

// A digest that counts the live objects of its kind.
class CountedDigest : public Digest {
public:
    // The count tells whether a digest was freed without touching memory that may be gone. It is
    // shared by the whole process, so a digest left alive elsewhere would upset the numbers
    // checked below.
    explicit CountedDigest(HashAlgorithm algorithm) : Digest(algorithm) { ++live; }
    ~CountedDigest() override { --live; }
    static inline int live = 0;
};

std::unique_ptr<DigestBase> NewDigest(HashAlgorithm algorithm = HashAlgorithm::SHA256)
{
    return std::make_unique<CountedDigest>(algorithm);
}

TEST(SignatureObject, DigestsAreFoundByIdentifier)
{
    auto signature = std::make_unique<JarSignature>(soapWrap::Binary{});
    auto first = NewDigest();
    // The address is taken before the move, because the unique_ptr is empty afterwards.
    DigestBase* a = first.get();
    signature->SetDigest(0, std::move(first));
    EXPECT_EQ(signature->GetDigest(0), a);
    EXPECT_EQ(signature->GetDigest(1), nullptr);
    signature->ReplaceDigest(0, NewDigest(HashAlgorithm::SHA1));
    // The type is compared, not the address: the first digest is gone, and a new one could be
    // placed at the same address.
    EXPECT_EQ(signature->GetDigest(0)->GetType(), HashAlgorithm::SHA1);
    EXPECT_EQ(CountedDigest::live, 1) << "the replaced digest is freed";

    auto second = NewDigest(HashAlgorithm::SHA512);
    DigestBase* b = second.get();
    signature->SetDigest(1, std::move(second));
    EXPECT_EQ(signature->GetDigest(0)->GetType(), HashAlgorithm::SHA1);
    EXPECT_EQ(signature->GetDigest(1), b);
    EXPECT_EQ(signature->GetDigests().size(), 2u);
    try {
        // With two digests held, replacing is refused even for an identifier that exists. The
        // digest passed in must not leak or be kept, so the count stays at 2.
        signature->ReplaceDigest(0, NewDigest());
        ADD_FAILURE();
    } catch (const NotImplementedException& e) {
        EXPECT_STREQ(e.what(), "Not implemented: Multiple digest replacement is not implemented.");
    }
    EXPECT_EQ(CountedDigest::live, 2);
    // The signature owns its digests: destroying it frees them.
    signature.reset();
    EXPECT_EQ(CountedDigest::live, 0);
}

TEST(SignatureObject, AdditionalInformationAndFixedAnswers)
{
    JarSignature signature(soapWrap::Binary{});
    const soapWrap::Binary info{reinterpret_cast<const unsigned char*>("x"), 1};
    signature.SetAdditionalInfo(2, &info);
    // The same address comes back, so the object keeps the caller's pointer and info has to stay
    // alive while it is in use.
    EXPECT_EQ(signature.GetAdditionalInfo(2), &info);
    EXPECT_EQ(signature.GetAdditionalInfo(0), nullptr);
    EXPECT_EQ(signature.GetSignedHashSize(), 256u);
    EXPECT_EQ(signature.GetPublicKeyAlgorithm(), 1);
    soapWrap::Bytes out;
    std::string error;
    EXPECT_THROW(signature.Sign(out, nullptr, error), Pkcs7InnerException);
    EXPECT_THROW(signature.UpdateDigests(), Pkcs7InnerException);
    EXPECT_THROW(signature.GetSignedSize(), NotImplementedException);
    // Before a verification the two hash calls fail differently: the length throws, while GetHash
    // only returns false.
    EXPECT_THROW(signature.GetHashLength(), NotInitializedException);
    uint32_t length = 0;
    EXPECT_FALSE(signature.GetHash(nullptr, length));
}

TEST(SignatureObject, VerifyWithoutDigestLeavesTheValidatorAlone)
{
    JarSignature signature(soapWrap::Binary{});
    std::string error;
    // The missing digest is reported through the result and the error text, not by an exception,
    // although the PKCS#7 bytes are empty too.
    EXPECT_EQ(signature.Verify(true, error), ProcessingResult::InternalError);
    EXPECT_EQ(error, "Calculated digest is not passed for PKCS#7 verification");
}

TEST(SignatureObject, HashAlgorithmOfBadBytes)
{
    // A well-formed DER SEQUENCE that holds the integer 0, so the element itself is readable but
    // it is not a PKCS#7 structure.
    const soapWrap::Bytes garbage = {0x30, 0x03, 0x02, 0x01, 0x00};
    JarSignature broken(soapWrap::View(garbage));
    EXPECT_THROW(broken.GetHashAlgorithm(), Pkcs7InnerException);

    const std::string notSigned = SignatureTesting::ReadText(TestPki::Get().Signature("notsigned"));
    // The view only points into the string, which therefore has to outlive the signature object
    // using it.
    const soapWrap::Binary view{reinterpret_cast<const unsigned char*>(notSigned.data()), notSigned.size()};
    JarSignature data(view);
    EXPECT_THROW(data.GetHashAlgorithm(), Pkcs7NotSignedException);
}

TEST(SignatureObject, SignedHashIsAvailableAfterVerification)
{
    const TestPki& pki = TestPki::Get();
    const std::string bytes = SignatureTesting::ReadText(pki.Signature("sha384"));
    JarSignature signature({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
    // The algorithm can be read before verification, which lets a caller choose the digest to
    // compute.
    EXPECT_EQ(signature.GetHashAlgorithm(), HashAlgorithm::SHA384);
    auto digest = std::make_unique<Digest>(HashAlgorithm::SHA384);
    const std::string data = SignatureTesting::ReadText(pki.Data());
    // The digest has to cover the whole data file before it is handed over, since the signature
    // object is never given the data itself.
    digest->Update(data.data(), data.size());
    signature.SetDigest(0, std::move(digest));
    std::string error;
    EXPECT_EQ(signature.Verify(false, error), ProcessingResult::Signed) << error;
    EXPECT_EQ(signature.GetHashLength(), 48u);
    unsigned char hash[48];
    // SHA-384 gives 48 bytes. A buffer declared as 20 must be refused with an exception, not
    // filled with a shortened hash.
    uint32_t small = 20;
    EXPECT_THROW(signature.GetHash(hash, small), OutOfRangeException);
    // The length goes in as the size of the buffer, and 48 is exactly enough.
    uint32_t length = sizeof hash;
    EXPECT_TRUE(signature.GetHash(hash, length));
    EXPECT_EQ(length, 48u);
}

TEST(SignatureObject, TimesOfDerElements)
{
    JarSignature signature(soapWrap::Binary{});
    // The literal is split because a hex escape takes in all hex digits that follow, and the 23 of
    // the year would become part of it. The bytes are tag 17, length 13 and the time.
    const std::string utc = "\x17\x0D" "230101120000Z";
    EXPECT_EQ(signature.ExtractTimeBlob({reinterpret_cast<const unsigned char*>(utc.data()), utc.size()}),
              1672574400);
    // A GeneralizedTime of 14 characters without the closing Z is local time. It names no definite
    // moment, so the answer is empty rather than an exception.
    const std::string local = "\x18\x0E" "20230101120000";
    EXPECT_EQ(signature.ExtractTimeBlob({reinterpret_cast<const unsigned char*>(local.data()), local.size()}),
              std::nullopt);
    // Only 8 of the 15 bytes are passed, while the header still declares 13 characters.
    EXPECT_THROW(signature.ExtractTimeBlob({reinterpret_cast<const unsigned char*>(utc.data()), 8}),
                 Pkcs7InnerException) << "the time runs past the bytes";

    // A time-stamp token: identifier, [0], OCTET STRING, TSTInfo with
    // version, policy, imprint, serial and genTime.
    const soapWrap::Bytes token = {
        0x06, 0x0B, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x10, 0x01, 0x04,  // eContentType
        0xA0, 0x1F, 0x04, 0x1D, 0x30, 0x1B,                                            // wrappers
        0x02, 0x01, 0x01,                                                              // version
        0x06, 0x01, 0x2A,                                                              // policy
        0x30, 0x00,                                                                    // messageImprint
        0x02, 0x01, 0x07,                                                              // serialNumber
        0x18, 0x0F, '2', '0', '2', '3', '0', '1', '0', '1', '1', '2', '0', '0', '0', '0', 'Z'};
    const soapWrap::Binary tokenView = soapWrap::View(token);
    EXPECT_EQ(signature.GetTimestampGeneralizedTime(&tokenView), 1672574400);
    // No token at all is an ordinary case with an empty answer; only a damaged token throws.
    EXPECT_EQ(signature.GetTimestampGeneralizedTime(nullptr), std::nullopt);
    // The cuts fall inside the 13-byte identifier, after the tag of the version, and before the
    // final Z of the time.
    for (size_t cut : {size_t{12}, size_t{20}, token.size() - 1}) {
        const soapWrap::Binary shortened{token.data(), cut};
        EXPECT_THROW(signature.GetTimestampGeneralizedTime(&shortened), Pkcs7InnerException) << cut;
    }
}

TEST(Signers, DerTestOfBytes)
{
    // True requires one element whose length matches the bytes exactly. 30 03 with two bytes is
    // too short, 30 01 with two has one left over, and 80 gives no definite length. The long form
    // 81 01 is accepted although one byte would do, and the four FF bytes declare far more than is
    // there.
    const std::pair<soapWrap::Bytes, bool> cases[] = {
        {{0x30, 0x00}, true},
        {{0x04, 0x03, 1, 2, 3}, true},
        {{0x30, 0x81, 0x01, 0x00}, true},
        {{0x30, 0x03, 1, 2}, false},
        {{0x30, 0x01, 1, 2}, false},
        {{0x30, 0x80, 0x00, 0x00}, false},
        {{0x30}, false},
        {{}, false},
        {{0x30, 0x84, 0xFF, 0xFF, 0xFF, 0xFF}, false},
    };
    for (const auto& [bytes, expected] : cases) {
        EXPECT_EQ(SmimeSigner::IsAsn1Formatted(soapWrap::View(bytes)), expected)
            << Base::DumpBufferToString(bytes.data(), bytes.size());
    }
}

TEST(Signers, ContentInfosAndFixedAnswers)
{
    LinuxDetachedSigner signer;
    // The 11 bytes are the DER form of the identifier for plain data, 1.2.840.113549.1.7.1.
    EXPECT_EQ(Base::DumpBufferToString(signer.BuildContentInfo(false).data(), 11), "06092a864886f70d010701");
    // The marker text shows that Process leaves the error string alone when it reports an unsigned
    // file.
    std::string error = "untouched";
    EXPECT_EQ(signer.Process(false, false, false, true, error), ProcessingResult::NotSigned);
    EXPECT_EQ(error, "untouched");
    try {
        signer.BuildContentInfo(HashAlgorithm::SHA256, false);
        ADD_FAILURE() << "no exception";
    } catch (const NotImplementedException& e) {
        EXPECT_STREQ(e.what(), "Not implemented: BuildContentInfo method with a chosen hash algorithm");
    }
    EXPECT_FALSE(signer.IsCatSpecificContentInfo());
    EXPECT_EQ(signer.GetDigest(), nullptr);
    EXPECT_EQ(signer.GetFileType(), 4);

    SmimeSigner smime;
    EXPECT_EQ(smime.Process(true, false, false, error), ProcessingResult::NotSigned);
    EXPECT_THROW(smime.BuildContentInfo(false), NotImplementedException);
    const unsigned char data[] = {0xAA, 0xBB};
    const soapWrap::Bytes info = smime.BuildContentInfo(data, 2);
    // After the 11 identifier bytes come A0 04 and 04 02, an OCTET STRING inside tag [0], and then
    // the data. That makes 17 bytes, so the content begins at 15.
    EXPECT_EQ(Base::DumpBufferToString(info.data(), info.size()), "06092a864886f70d010701a0040402aabb");
    EXPECT_EQ(smime.GetContentLength(), 2u);
    EXPECT_EQ(smime.GetContentOffset(), info.size() - 2);
}

TEST(Signers, SegmentDigestWritesLineEndsAsCrLf)
{
    // A CR goes before each LF, whatever stands in front of it: an existing CR LF becomes CR CR
    // LF. Text without a final line end gets none added.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"a\nb", "a\r\nb"},
        {"line\n", "line\r\n"},
        {"x\r\ny", "x\r\r\ny"},
        {"\n\n", "\r\n\r\n"},
    };
    LinuxDetachedSigner signer;
    for (const auto& [text, fed] : cases) {
        // The converted text is not visible from outside, so it is checked by hashing the expected
        // bytes separately. A fresh digest per case keeps earlier text out.
        Digest ours(HashAlgorithm::SHA256);
        signer.CalculateSegmentDigest(text, ours);
        Digest expected(HashAlgorithm::SHA256);
        expected.Update(fed.data(), fed.size());
        EXPECT_EQ(Base::DumpBufferToString(ours.GetValue(), 32), Base::DumpBufferToString(expected.GetValue(), 32))
            << text;
    }
}

struct ResponseCase {
    ProcessingResult result;
    int status;
    const char* message;
};

TEST(Responses, ProcessingResultsBecomeStatusesAndMessages)
{
    // The reason "why" appears only for failures. The value 9 is none of the listed results and
    // must still give a status, 5, with its own wording.
    const ResponseCase cases[] = {
        {ProcessingResult::NotSigned, 1, "/f is not signed."},
        {ProcessingResult::Signed, 0, "/f is signed."},
        {ProcessingResult::InvalidSignature, 2, "/f has invalid signature. why"},
        {ProcessingResult::InvalidHash, 3, "/f has invalid hash. why"},
        {ProcessingResult::InvalidStructure, 4, "/f has invalid structure. why"},
        {ProcessingResult::InternalError, 5, "Internal error occured while verifying /f. why"},
        {static_cast<ProcessingResult>(9), 5, "Logic error occured while verifying /f. why"},
    };
    for (const auto& c : cases) {
        verify_detached_result result = verification::response(c.result, "why", "/f");
        EXPECT_EQ(result.status, c.status);
        EXPECT_STREQ(result.message, c.message);
        // The caller owns the message and releases it with std::free, not delete.
        std::free(result.message);
    }
    // The overload for exceptions always has status 5 here and names both files, since either may
    // be the cause.
    verify_detached_result failed = verification::response(std::runtime_error("boom"), "/f", "/f.sig");
    EXPECT_EQ(failed.status, 5);
    EXPECT_STREQ(failed.message, "Could not verify /f with signature /f.sig: boom");
    std::free(failed.message);
}

}  // namespace
