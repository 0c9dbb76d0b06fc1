#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

class QFile;

#include <functional>
#include <string>
#include <vector>

namespace ZolvaInstaller::Core::Crypto {

// The digest of a whole file. Throws IO::FileNotFoundException for a missing
// file, IO::IOException for one that cannot be opened, and CoreException when
// reading stops before the end, also once `stop` (asked before each block)
// answers true.
QByteArray FileHash(const QString& path, QCryptographicHash::Algorithm algorithm,
                    const std::function<bool()>& stop = {});

// The digest of the content of a file already open for reading, from its
// start: the file that was opened, whatever its name holds by now. Throws
// CoreException when it cannot be read to its end.
QByteArray OpenFileHash(QFile& file, QCryptographicHash::Algorithm algorithm);

// FileHash as lower-case hexadecimal text.
QString FileHashAsString(const QString& path, QCryptographicHash::Algorithm algorithm,
                         const std::function<bool()>& stop = {});

// Bytes as lower-case hexadecimal text, two digits per byte.
std::string HashToHexString(const std::vector<unsigned char>& bytes);

}  // namespace ZolvaInstaller::Core::Crypto
