/*
 * Verifies RSA signatures over a ready-made hash through OpenSSL's EVP interface. Whichever
 * constructor runs, the object ends up owning one EVP_PKEY, which the destructor frees. Verify
 * first applies the public key without padding to see the raw block, picks the padding scheme from
 * its first bytes and then runs a full check through VerifyWithPadding. The raw block only selects
 * the scheme and never decides the result. Failures inside OpenSSL are turned into text by
 * KeepErrors, which also empties the error queue.
 */
#include "signature/rsa_csp.h"

#include "signature/digest.h"
#include "signature/library_exceptions.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <memory>

namespace {

struct ContextFree {
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
using Context = std::unique_ptr<EVP_PKEY_CTX, ContextFree>;

// Returns a new key that the caller must free, or throws. The builder only refers to the two
// numbers until OSSL_PARAM_BLD_to_param copies them, so they must stay alive until then; the
// caller may release them after the return.
EVP_PKEY* KeyFromNumbers(const BIGNUM* modulus, const BIGNUM* exponent)
{
    std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> builder(OSSL_PARAM_BLD_new(),
                                                                            &OSSL_PARAM_BLD_free);
    // A null number, such as a failed BN_bin2bn result, is caught here, so the constructors need
    // no check of their own.
    if (!builder || modulus == nullptr || exponent == nullptr ||
        OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_N, modulus) != 1 ||
        OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_E, exponent) != 1) {
        throw Pkcs7InnerException("Cannot build RSA public key");
    }
    std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> params(OSSL_PARAM_BLD_to_param(builder.get()),
                                                                   &OSSL_PARAM_free);
    Context context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* key = nullptr;
    if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
        EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1) {
        throw Pkcs7InnerException("Cannot build RSA public key");
    }
    return key;
}

}  // namespace

RsaCsp::RsaCsp(EVP_PKEY* key) : key(key)
{
    if (key == nullptr) {
        throw Pkcs7InnerException("Cannot get RSA structure of public key");
    }
}

RsaCsp::RsaCsp(const unsigned char* modulus, uint32_t modulusLength, const unsigned char* exponent,
               uint32_t exponentLength)
{
    std::unique_ptr<BIGNUM, decltype(&BN_free)> n(BN_bin2bn(modulus, static_cast<int>(modulusLength), nullptr),
                                                  &BN_free);
    std::unique_ptr<BIGNUM, decltype(&BN_free)> e(BN_bin2bn(exponent, static_cast<int>(exponentLength), nullptr),
                                                  &BN_free);
    key = KeyFromNumbers(n.get(), e.get());
}

// Both numbers get an owner before anything can throw, so they are freed even when the key cannot
// be built.
RsaCsp::RsaCsp(BIGNUM* modulus, BIGNUM* exponent)
{
    std::unique_ptr<BIGNUM, decltype(&BN_free)> n(modulus, &BN_free);
    std::unique_ptr<BIGNUM, decltype(&BN_free)> e(exponent, &BN_free);
    key = KeyFromNumbers(n.get(), e.get());
}

RsaCsp::~RsaCsp()
{
    EVP_PKEY_free(key);
}

// Returns 1 or 0. When the raw block cannot be recovered, the PSS check still runs and gives the
// final answer.
int RsaCsp::Verify(int nid, const unsigned char* hash, uint32_t hashLength, const unsigned char* signature,
                   uint32_t signatureLength)
{
    // A PKCS#1 v1.5 block starts 00 01 FF FF; anything else is taken for PSS.
    if (RecoverRawBlock(signature, signatureLength) && rawBlock.size() >= 4 && rawBlock[0] == 0x00 &&
        rawBlock[1] == 0x01 && rawBlock[2] == 0xFF && rawBlock[3] == 0xFF) {
        return Verify_PKCS1(nid, hash, hashLength, signature, signatureLength);
    }
    return Verify_PSS(Digest::GetTypeByNid(nid), hash, hashLength, signature, signatureLength);
}

int RsaCsp::Verify_PKCS1(int nid, const unsigned char* hash, uint32_t hashLength, const unsigned char* signature,
                         uint32_t signatureLength)
{
    return VerifyWithPadding(RSA_PKCS1_PADDING, Digest::GetTypeByNid(nid), hash, hashLength, signature,
                             signatureLength);
}

int RsaCsp::Verify_PSS(soapWrap::HashAlgorithm algorithm, const unsigned char* hash, uint32_t hashLength,
                       const unsigned char* signature, uint32_t signatureLength)
{
    return VerifyWithPadding(RSA_PKCS1_PSS_PADDING, algorithm, hash, hashLength, signature, signatureLength);
}

// Fills rawBlock with the signature raised to the public exponent, leading zero included. For a
// 2048-bit key and SHA-256, a PKCS#1 v1.5 block has 256 bytes: 00 01, 202 bytes of FF, 00 and 51
// bytes of encoded hash. On failure rawBlock is left empty.
bool RsaCsp::RecoverRawBlock(const unsigned char* signature, uint32_t signatureLength)
{
    rawBlock.assign(static_cast<size_t>(EVP_PKEY_get_size(key)), 0);
    // The length goes in as the buffer's capacity and comes back as the number of bytes written.
    size_t length = rawBlock.size();
    Context context(EVP_PKEY_CTX_new(key, nullptr));
    if (!context || EVP_PKEY_verify_recover_init(context.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_NO_PADDING) != 1 ||
        EVP_PKEY_verify_recover(context.get(), rawBlock.data(), &length, signature, signatureLength) != 1) {
        KeepErrors();
        rawBlock.clear();
        return false;
    }
    rawBlock.resize(length);
    return true;
}

int RsaCsp::VerifyWithPadding(int padding, soapWrap::HashAlgorithm algorithm, const unsigned char* hash,
                              uint32_t hashLength, const unsigned char* signature, uint32_t signatureLength)
{
    // The hash must be exactly as long as its algorithm says, or OpenSSL
    // would be asked to read what is not there.
    const EVP_MD* md = Digest::GetMd(algorithm);
    if (hash == nullptr || hashLength != Digest::GetLength(algorithm)) {
        errorText = "The hash length does not match its algorithm";
        return 0;
    }
    Context context(EVP_PKEY_CTX_new(key, nullptr));
    // The order matters: OpenSSL accepts these settings only after the init call, and the PSS
    // settings below only once PSS padding is chosen.
    bool ready = context && EVP_PKEY_verify_init(context.get()) == 1 &&
                 EVP_PKEY_CTX_set_rsa_padding(context.get(), padding) == 1 &&
                 EVP_PKEY_CTX_set_signature_md(context.get(), md) == 1;
    if (ready && padding == RSA_PKCS1_PSS_PADDING) {
        // RSA_PSS_SALTLEN_AUTO reads the salt length from the signature itself, so signers may use
        // different ones.
        ready = EVP_PKEY_CTX_set_rsa_mgf1_md(context.get(), md) == 1 &&
                EVP_PKEY_CTX_set_rsa_pss_saltlen(context.get(), RSA_PSS_SALTLEN_AUTO) == 1;
    }
    // EVP_PKEY_verify gives 0 for a mismatch and can give a negative value for other errors; both
    // end as 0 here.
    if (ready && EVP_PKEY_verify(context.get(), signature, signatureLength, hash, hashLength) == 1) {
        return 1;
    }
    KeepErrors();
    return 0;
}

void RsaCsp::KeepErrors()
{
    std::unique_ptr<BIO, decltype(&BIO_free)> memory(BIO_new(BIO_s_mem()), &BIO_free);
    if (!memory) {
        ERR_clear_error();
        return;
    }
    // Printing removes the entries from this thread's error queue, so a later failure does not
    // report them again.
    ERR_print_errors(memory.get());
    char* text = nullptr;
    // The text pointer belongs to the BIO, so the bytes are copied before it is freed.
    const long length = BIO_get_mem_data(memory.get(), &text);
    errorText.assign(text ? text : "", length > 0 ? static_cast<size_t>(length) : 0);
}
