#pragma once

#include <QByteArray>

namespace ZolvaInstaller::Core::Utils {

// What a program writes, kept in bounded memory: the first and the last
// bytes, with the count of those left out between them.
class KeptOutput {
public:
    static constexpr qint64 DefaultPart = 512 * 1024;

    explicit KeptOutput(qint64 headBytes = DefaultPart, qint64 tailBytes = DefaultPart);

    void Append(const QByteArray& chunk);

    // Everything that was appended.
    qint64 Total() const { return total; }
    // How much of it is not kept.
    qint64 Dropped() const;
    // The head, a line naming the bytes left out (when any were) and the tail.
    QByteArray Text() const;

private:
    qint64 headBytes;
    qint64 tailBytes;
    qint64 total = 0;
    QByteArray head;
    // Holds up to twice the tail it keeps, so that trimming it is rare.
    QByteArray tail;
};

}  // namespace ZolvaInstaller::Core::Utils
