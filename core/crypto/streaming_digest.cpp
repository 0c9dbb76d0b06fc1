/*
 * Computes a digest piece by piece on an OpenSSL context that the object owns. The constructor
 * picks OpenSSL's digest for the Qt algorithm and starts the context, Add feeds it, and Result
 * reads a value without ending it. A null context is the one mark of an invalid digest: after an
 * unmapped algorithm or a failed start or update, Add does nothing and Result stays empty.
 */
#include "core/crypto/streaming_digest.h"

#include <openssl/evp.h>

namespace ZolvaInstaller::Core::Crypto {

namespace {

// OpenSSL's digest for a Qt algorithm; null where OpenSSL has none.
const EVP_MD* OpenSslDigest(QCryptographicHash::Algorithm algorithm)
{
    switch (algorithm) {
    case QCryptographicHash::Md5:
        return EVP_md5();
    case QCryptographicHash::Sha1:
        return EVP_sha1();
    case QCryptographicHash::Sha224:
        return EVP_sha224();
    case QCryptographicHash::Sha256:
        return EVP_sha256();
    case QCryptographicHash::Sha384:
        return EVP_sha384();
    case QCryptographicHash::Sha512:
        return EVP_sha512();
    case QCryptographicHash::Sha3_224:
        return EVP_sha3_224();
    case QCryptographicHash::Sha3_256:
        return EVP_sha3_256();
    case QCryptographicHash::Sha3_384:
        return EVP_sha3_384();
    case QCryptographicHash::Sha3_512:
        return EVP_sha3_512();
    case QCryptographicHash::Blake2b_512:
        return EVP_blake2b512();
    case QCryptographicHash::Blake2s_256:
        return EVP_blake2s256();
    // Algorithms not listed above, such as Md4, end here, and the constructor then leaves the
    // context null.
    default:
        return nullptr;
    }
}

}  // namespace

StreamingDigest::StreamingDigest(QCryptographicHash::Algorithm algorithm)
{
    const EVP_MD* digest = OpenSslDigest(algorithm);
    if (!digest) {
        return;
    }
    context = EVP_MD_CTX_new();
    // A context that was allocated but not started must not stay, since IsValid looks at the
    // pointer alone.
    if (context && EVP_DigestInit_ex(context, digest, nullptr) != 1) {
        Drop();
    }
}

StreamingDigest::~StreamingDigest()
{
    Drop();
}

void StreamingDigest::Add(const void* data, std::size_t size)
{
    // A failed update ends the digest for good, because one that misses a piece would be wrong
    // without showing it.
    if (context && size > 0 && EVP_DigestUpdate(context, data, size) != 1) {
        Drop();
    }
}

QByteArray StreamingDigest::Result() const
{
    if (!context) {
        return QByteArray();
    }
    // Finished on a copy, so the digest can go on.
    EVP_MD_CTX* copy = EVP_MD_CTX_new();
    // Large enough for any OpenSSL digest; length receives the real size, 32 for Sha256.
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const bool done = copy && EVP_MD_CTX_copy_ex(copy, context) == 1 && EVP_DigestFinal_ex(copy, value, &length) == 1;
    EVP_MD_CTX_free(copy);
    return done ? QByteArray(reinterpret_cast<const char*>(value), int(length)) : QByteArray();
}

void StreamingDigest::Drop()
{
    // Freeing null is allowed, so the destructor may call this after an earlier drop.
    EVP_MD_CTX_free(context);
    context = nullptr;
}

}  // namespace ZolvaInstaller::Core::Crypto
