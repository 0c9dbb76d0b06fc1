/*
 * Computes file checksums, either by path or from a file that is already open, and turns digests
 * into lower-case hex text. Both entry points try a StreamingDigest first and fall back to
 * QCryptographicHash when it is not valid for the algorithm. Failures surface as exceptions, never
 * as an empty result from the streaming path.
 */
#include "core/crypto/file_hash.h"

#include "core/crypto/streaming_digest.h"
#include "core/io/io_exception.h"

#include <QFile>

#include <iomanip>
#include <sstream>

namespace ZolvaInstaller::Core::Crypto {

namespace {

// Large blocks keep the digest at the speed of the disk.
constexpr qint64 kBlockSize = 1 << 20;

[[noreturn]] void ThrowReadError()
{
    throw CoreException("Unknown hash calculation error.");
}

// Reads the file from where it stands to its end into the digest.
QByteArray HashWithOpenSsl(QFile& file, StreamingDigest& digest, const std::function<bool()>& stop = {})
{
    QByteArray block(kBlockSize, Qt::Uninitialized);
    for (;;) {
        // Asked before each block of 1 MiB (1 << 20 bytes), so a stop takes effect between reads.
        // An empty function is tested first, since calling one throws.
        if (stop && stop()) {
            throw CoreException("The checksum calculation is called off.");
        }
        const qint64 read = file.read(block.data(), kBlockSize);
        if (read < 0) {
            ThrowReadError();
        }
        // Zero means the end of the file; an empty file gets here without any Add.
        if (read == 0) {
            break;
        }
        digest.Add(block.constData(), size_t(read));
    }
    QByteArray value = digest.Result();
    if (value.isEmpty()) {
        ThrowReadError();
    }
    return value;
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

QByteArray FileHash(const QString& path, QCryptographicHash::Algorithm algorithm, const std::function<bool()>& stop)
{
    QFile file(path);
    if (!file.exists()) {
        throw IO::FileNotFoundException("Cannot check checksum of non-existing file.", path);
    }
    // Unbuffered, because the block loop already reads in large pieces.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        throw IO::IOException("Checksum calculation failed. Unable to open file for reading.");
    }
    StreamingDigest digest(algorithm);
    return digest.IsValid() ? HashWithOpenSsl(file, digest, stop) : HashWithQt(file, algorithm);
}

QByteArray OpenFileHash(QFile& file, QCryptographicHash::Algorithm algorithm)
{
    // The caller may have read from the file already; the hash must cover it from the first byte.
    if (!file.seek(0)) {
        ThrowReadError();
    }
    StreamingDigest digest(algorithm);
    return digest.IsValid() ? HashWithOpenSsl(file, digest) : HashWithQt(file, algorithm);
}

QString FileHashAsString(const QString& path, QCryptographicHash::Algorithm algorithm,
                         const std::function<bool()>& stop)
{
    return QString::fromUtf8(FileHash(path, algorithm, stop).toHex());
}

std::string HashToHexString(const std::vector<unsigned char>& bytes)
{
    std::ostringstream text;
    text << std::hex;
    for (unsigned char byte : bytes) {
        // setw holds for one output only, so it is repeated; byte 10 gives "0a". Without the cast
        // the byte would print as a character.
        text << std::setw(2) << std::setfill('0') << static_cast<int>(byte);
    }
    return text.str();
}

}  // namespace ZolvaInstaller::Core::Crypto
