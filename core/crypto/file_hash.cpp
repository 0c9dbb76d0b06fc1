#include "core/crypto/file_hash.h"

#include "core/io/io_exception.h"

#include <QFile>

#include <openssl/evp.h>

#include <iomanip>
#include <memory>
#include <sstream>

namespace ZolvaInstaller::Core::Crypto {

namespace {

// Large blocks keep the digest at the speed of the disk.
constexpr qint64 kBlockSize = 1 << 20;

// OpenSSL's digest for a Qt algorithm; null where OpenSSL has none, in which
// case Qt's own implementation is used.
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
    default:
        return nullptr;
    }
}

struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

[[noreturn]] void ThrowReadError()
{
    throw CoreException("Unknown hash calculation error.");
}

QByteArray HashWithOpenSsl(QFile& file, const EVP_MD* digest)
{
    std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), digest, nullptr) != 1) {
        ThrowReadError();
    }
    QByteArray block(kBlockSize, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(block.data(), kBlockSize);
        if (read < 0) {
            ThrowReadError();
        }
        if (read == 0) {
            break;
        }
        if (EVP_DigestUpdate(context.get(), block.constData(), size_t(read)) != 1) {
            ThrowReadError();
        }
    }
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), value, &length) != 1) {
        ThrowReadError();
    }
    return QByteArray(reinterpret_cast<const char*>(value), int(length));
}

QByteArray HashWithQt(QFile& file, QCryptographicHash::Algorithm algorithm)
{
    QCryptographicHash hash(algorithm);
    if (!hash.addData(&file)) {
        ThrowReadError();
    }
    return hash.result();
}

}  // namespace

QByteArray FileHash(const QString& path, QCryptographicHash::Algorithm algorithm)
{
    QFile file(path);
    if (!file.exists()) {
        throw IO::FileNotFoundException("Cannot check checksum of non-existing file.", path);
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        throw IO::IOException("Checksum calculation failed. Unable to open file for reading.");
    }
    const EVP_MD* digest = OpenSslDigest(algorithm);
    return digest ? HashWithOpenSsl(file, digest) : HashWithQt(file, algorithm);
}

QByteArray OpenFileHash(QFile& file, QCryptographicHash::Algorithm algorithm)
{
    if (!file.seek(0)) {
        ThrowReadError();
    }
    const EVP_MD* digest = OpenSslDigest(algorithm);
    return digest ? HashWithOpenSsl(file, digest) : HashWithQt(file, algorithm);
}

QString FileHashAsString(const QString& path, QCryptographicHash::Algorithm algorithm)
{
    return QString::fromUtf8(FileHash(path, algorithm).toHex());
}

std::string HashToHexString(const std::vector<unsigned char>& bytes)
{
    std::ostringstream text;
    text << std::hex;
    for (unsigned char byte : bytes) {
        text << std::setw(2) << std::setfill('0') << static_cast<int>(byte);
    }
    return text.str();
}

}  // namespace ZolvaInstaller::Core::Crypto
