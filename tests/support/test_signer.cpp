/*
 * Signs files with OpenSSL's CMS functions, using keys and certificates from the test PKI, and
 * adds that PKI's root to the signature library. SignFile() loads the signer's certificate and
 * key, puts the issuing certificate in a chain and writes the DER result beside the file. OpenSSL
 * objects are held in unique_ptrs, so a throw from Fail() at any step still frees what was loaded.
 */
#include "tests/support/test_signer.h"

#include "signature/verify_detached.h"
#include "tests/support/test_pki.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>
#include <mutex>
#include <stdexcept>

namespace ZolvaInstaller::Testing {

namespace {

// The free function is a template argument, so the deleter has no state and a default-constructed
// pointer such as `key` already knows how to free itself.
template <class T, void (*Free)(T*)> struct Deleter {
    void operator()(T* pointer) const { Free(pointer); }
};
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Cms = std::unique_ptr<CMS_ContentInfo, Deleter<CMS_ContentInfo, CMS_ContentInfo_free>>;

// Frees the stack together with the certificates in it, so whatever is pushed must be owned by the
// stack alone.
void FreeCertificates(STACK_OF(X509) * certificates)
{
    sk_X509_pop_free(certificates, X509_free);
}
using Certificates = std::unique_ptr<STACK_OF(X509), Deleter<STACK_OF(X509), FreeCertificates>>;

// Adds the oldest entry of OpenSSL's error queue for this thread to the message.
[[noreturn]] void Fail(const std::string& what)
{
    char reason[256] = "";
    ERR_error_string_n(ERR_get_error(), reason, sizeof reason);
    throw std::runtime_error("SignFile: " + what + ": " + reason);
}

Bio Open(const std::string& path, const char* mode)
{
    Bio bio(BIO_new_file(path.c_str(), mode));
    if (!bio) {
        Fail("cannot open " + path);
    }
    return bio;
}

Certificate ReadCertificate(const std::string& path)
{
    const Bio bio = Open(path, "r");
    Certificate certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    if (!certificate) {
        Fail("cannot read certificate " + path);
    }
    return certificate;
}

} // namespace

void SignFile(const QString& path, const std::string& signer)
{
    const TestPki& pki = TestPki::Get();
    const Certificate certificate = ReadCertificate(pki.Path(signer + ".pem"));
    Key key;
    {
        const Bio bio = Open(pki.Path(signer + ".key"), "r");
        key.reset(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
        if (!key) {
            Fail("cannot read key of " + signer);
        }
    }
    Certificates chain(sk_X509_new_null());
    // Every signer is under the intermediate but the one under the server CA.
    const std::string issuer = signer == "servercasigner" ? "serverca.pem" : "intermediate.pem";
    // release() hands the certificate to the stack, which frees it later. The push returns the new
    // number of elements, so zero or less means failure.
    if (!chain || sk_X509_push(chain.get(), ReadCertificate(pki.Path(issuer)).release()) <= 0) {
        Fail("cannot build the certificate chain");
    }

    const std::string file = path.toStdString();
    const Bio data = Open(file, "rb");
    // CMS_BINARY keeps OpenSSL from converting line endings, which would make the signature cover
    // other bytes than the file's. CMS_DETACHED leaves the content out of the result.
    const Cms cms(CMS_sign(certificate.get(), key.get(), chain.get(), data.get(), CMS_BINARY | CMS_DETACHED));
    if (!cms) {
        Fail("cannot sign " + file);
    }
    const Bio out = Open(file + ".sig", "wb");
    // The file BIO buffers, so a write error such as a full disk may show only at the flush.
    if (i2d_CMS_bio(out.get(), cms.get()) != 1 || BIO_flush(out.get()) != 1) {
        Fail("cannot write the signature of " + file);
    }
}

void TrustTestRoot()
{
    // When the lambda throws, the flag stays unset and a later call tries again.
    static std::once_flag once;
    std::call_once(once, [] {
        std::string error;
        if (!addCA(TestPki::Get().RootPem().c_str(), error)) {
            throw std::runtime_error("TrustTestRoot: " + error);
        }
    });
}

} // namespace ZolvaInstaller::Testing
