#pragma once

#include <QByteArray>
#include <QRandomGenerator>

namespace ZolvaInstaller::Testing {

// Incompressible bytes, so that an archive of them is as large as they are.
// The same size and seed give the same bytes on every run.
inline QByteArray RandomBytes(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char& byte : bytes) {
        byte = static_cast<char>(generator.generate() & 0xff);
    }
    return bytes;
}

inline QByteArray RandomBytes(int size)
{
    return RandomBytes(size, quint32(size));
}

} // namespace ZolvaInstaller::Testing
