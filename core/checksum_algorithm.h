#pragma once

#include <QtGlobal>

namespace ZolvaInstaller::Core {

// The digest algorithm of an expected checksum. A higher value is a stronger
// algorithm: when a file lists several checksums, the strongest one is checked.
enum class ChecksumAlgorithm : qint32 { Sha256 = 0, Sha384 = 1, Sha512 = 2 };

} // namespace ZolvaInstaller::Core
