// Signatures whose signers use different digest algorithms, made with
// OpenSSL's CMS interface (the command-line tool uses one algorithm for all).

#include "tests/signature/verification_helpers.h"
#include "tests/signature/verification_helpers.h"
#include "tests/support/temp_tree.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace SignatureTesting;
namespace Testing = ZolvaInstaller::Testing;

namespace {

// The name selects both the certificate, name.pem, and the key, name.key, in the test PKI. With
// the default NID_undef the digest algorithm that OpenSSL wrote stays as it is.
struct SignerChoice {
    const char* name;
    const EVP_MD* md;
    int digestNidOverride = NID_undef;  // written into the signer's digest algorithm
};

std::unique_ptr<X509, decltype(&X509_free)> LoadCertificate(const std::string& path)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_file(path.c_str(), "r"), &BIO_free);
    return {PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), &X509_free};
}

std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> LoadKey(const std::string& path)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_file(path.c_str(), "r"), &BIO_free);
    return {PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free};
}

// A detached DER signature of `data` by the given signers.
QByteArray Sign(const QByteArray& data, const std::vector<SignerChoice>& signers)
{
    const TestPki& pki = TestPki::Get();
    // CMS_PARTIAL keeps the structure open, so signers and certificates can be added until
    // CMS_final. CMS_BINARY signs the bytes without converting line ends, and CMS_DETACHED leaves
    // the content out of the result.
    const unsigned flags = CMS_DETACHED | CMS_BINARY | CMS_PARTIAL;
    std::unique_ptr<CMS_ContentInfo, decltype(&CMS_ContentInfo_free)> cms(
        CMS_sign(nullptr, nullptr, nullptr, nullptr, flags), &CMS_ContentInfo_free);
    // The checks here are EXPECT because ASSERT returns without a value and cannot be used in a
    // function that has one to return.
    EXPECT_TRUE(cms);
    std::vector<std::pair<CMS_SignerInfo*, int>> overrides;
    for (const auto& choice : signers) {
        auto certificate = LoadCertificate(pki.Path(std::string(choice.name) + ".pem"));
        auto key = LoadKey(pki.Path(std::string(choice.name) + ".key"));
        // Each signer gets its own digest here. The call takes its own references, so certificate
        // and key may be released after each round, while info stays owned by cms and is valid
        // only as long as cms is.
        CMS_SignerInfo* info = CMS_add1_signer(cms.get(), certificate.get(), key.get(), choice.md, flags);
        EXPECT_NE(info, nullptr);
        overrides.emplace_back(info, choice.digestNidOverride);
    }
    // The intermediate travels inside the signature, where a verifier can find it when it builds
    // the chain.
    auto intermediate = LoadCertificate(pki.Path("intermediate.pem"));
    CMS_add1_cert(cms.get(), intermediate.get());
    std::unique_ptr<BIO, decltype(&BIO_free)> content(BIO_new_mem_buf(data.constData(), data.size()), &BIO_free);
    // Here the content is hashed and each signer signs, so every signer must have been added
    // before this call.
    EXPECT_EQ(CMS_final(cms.get(), content.get(), nullptr, flags), 1);
    // The digest algorithm field is not covered by the signature, so it can
    // be rewritten afterwards: what a forger could do.
    for (const auto& [info, nid] : overrides) {
        if (info != nullptr && nid != NID_undef) {
            X509_ALGOR* digestAlgorithm = nullptr;
            // Gives a pointer into the signer info, not a copy, so setting it changes the
            // structure that is encoded below.
            CMS_SignerInfo_get0_algs(info, nullptr, nullptr, &digestAlgorithm, nullptr);
            X509_ALGOR_set0(digestAlgorithm, OBJ_nid2obj(nid), V_ASN1_NULL, nullptr);
        }
    }
    // A null pointer makes the encoder allocate the buffer, which is freed with OPENSSL_free once
    // QByteArray has copied it.
    unsigned char* der = nullptr;
    const int length = i2d_CMS_ContentInfo(cms.get(), &der);
    EXPECT_GT(length, 0);
    QByteArray result(reinterpret_cast<const char*>(der), length);
    OPENSSL_free(der);
    return result;
}

class MixedAlgorithms : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TrustTestRoot(); }

    Outcome SignAndVerify(const std::vector<SignerChoice>& signers)
    {
        const std::string data = TestPki::Get().Data();
        const QByteArray signature = Sign(Testing::ReadFile(QString::fromStdString(data)), signers);
        return Verify(data, tree.WriteFile("mixed.sig", signature).toStdString());
    }

    Testing::TempTree tree;
};

TEST_F(MixedAlgorithms, EachSignerIsCheckedWithItsOwnDigest)
{
    Outcome outcome = SignAndVerify({{"signer", EVP_sha256()}, {"signer2", EVP_sha512()}});
    EXPECT_EQ(outcome.status, 0) << outcome.message;
    // SHA-1 is still accepted, but the message has to mention it.
    outcome = SignAndVerify({{"signer", EVP_sha384()}, {"signer2", EVP_sha1()}});
    EXPECT_EQ(outcome.status, 0) << outcome.message;
    EXPECT_NE(outcome.message.find("SHA-1"), std::string::npos) << outcome.message;
}

TEST_F(MixedAlgorithms, RsaSignatureIdentifierStandsForItsDigest)
{
    // The digest field names the RSA signature algorithm instead of plain SHA-256, and has to be
    // read as SHA-256.
    const Outcome outcome = SignAndVerify({{"signer", EVP_sha256(), NID_sha256WithRSAEncryption}});
    EXPECT_EQ(outcome.status, 0) << outcome.message;
}

TEST_F(MixedAlgorithms, ASecondSignerWithAWeakOrUnknownDigestFailsTheWhole)
{
    // One good signer does not make up for a bad one: the MD5 signer turns the whole status into
    // 2, an invalid signature.
    Outcome outcome = SignAndVerify({{"signer", EVP_sha256()}, {"signer2", EVP_md5()}});
    EXPECT_EQ(outcome.status, 2) << outcome.message;
    EXPECT_NE(outcome.message.find("Digest algorithm refused: the signature rests on MD5"), std::string::npos)
        << outcome.message;

    // A second signer that claims a shorter digest than it was signed with.
    outcome = SignAndVerify({{"signer", EVP_sha512()}, {"signer2", EVP_sha512(), NID_sha1}});
    // The signed digest has the 64 bytes of SHA-512, while SHA-1 gives 20, so the status is 3, an
    // invalid hash.
    EXPECT_EQ(outcome.status, 3) << outcome.message;
}

}  // namespace
