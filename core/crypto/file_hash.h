#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

#include <string>
#include <vector>

namespace ZolvaInstaller::Core::Crypto {

// The digest of a whole file. Throws IO::FileNotFoundException for a missing
// file, IO::IOException for one that cannot be opened, and CoreException when
// reading stops before the end.
QByteArray FileHash(const QString& path, QCryptographicHash::Algorithm algorithm);

// FileHash as lower-case hexadecimal text.
QString FileHashAsString(const QString& path, QCryptographicHash::Algorithm algorithm);

// Bytes as lower-case hexadecimal text, two digits per byte.
std::string HashToHexString(const std::vector<unsigned char>& bytes);

}  // namespace ZolvaInstaller::Core::Crypto
