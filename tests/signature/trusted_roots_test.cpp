/*
 * Parses each embedded root certificate and compares its SHA-256 digest with a pinned list, so a
 * root that is added, removed, reordered or altered fails the test until the list follows.
 */
#include "signature/base.h"
#include "signature/trusted_roots.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// SHA-256 of each root's DER form, in store order.
const char* const fingerprints[] = {
    "b0b1730ecbc7ff4505142c49f1295e6eda6bcaed7e2c68c5be91b5a11001f024",
    "52f0e1c4e58ec629291b60317f074671b85d7ea80d5b07273463534b32b40234",
    "4348a0e9444c78cb265e058d5e8944b4d84f9662bd26db257f8934a443c70161",
    "d7a7a0fb5d7e2731d771e9484ebcdef71d5f0c3e0a2948782bc83ee0ea699ef4",
};

TEST(TrustedRoots, EmbeddedCertificatesHaveTheExpectedFingerprints)
{
    // Stops the test on a count mismatch, since the loop indexes fingerprints by the number of
    // roots.
    ASSERT_EQ(pkcs7internal::trustedRootCount, std::size(fingerprints));
    for (size_t i = 0; i < pkcs7internal::trustedRootCount; ++i) {
        // The length -1 makes OpenSSL take the text up to its terminating zero.
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pkcs7internal::trustedRootCertificates[i], -1),
                                                      &BIO_free);
        std::unique_ptr<X509, decltype(&X509_free)> certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr),
                                                                &X509_free);
        ASSERT_TRUE(certificate) << "root " << i + 1 << " does not parse";
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        ASSERT_EQ(X509_digest(certificate.get(), EVP_sha256(), digest, &length), 1);
        EXPECT_EQ(Base::DumpBufferToString(digest, length), fingerprints[i]) << "root " << i + 1;
        // Passing the certificate as both issuer and subject tests that it names itself as issuer;
        // its signature is not verified here.
        EXPECT_EQ(X509_check_issued(certificate.get(), certificate.get()), X509_V_OK) << "root " << i + 1;
    }
}

}  // namespace
