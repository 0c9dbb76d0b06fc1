#pragma once

#include <QByteArray>
#include <QString>

namespace ZolvaInstaller::Core::Platform {

// A copy of some bytes held in memory as a file that code which reads files
// by path can open. It has no name in any folder, and once made nobody, this
// process included, can change, grow or shrink it; it goes with the object.
// Used to check exactly the bytes that were read from a file, whatever
// happens to the file on disk afterwards.
class SealedMemoryFile {
public:
    explicit SealedMemoryFile(const QByteArray& content);
    ~SealedMemoryFile();
    SealedMemoryFile(const SealedMemoryFile&) = delete;
    SealedMemoryFile& operator=(const SealedMemoryFile&) = delete;

    // False when the copy could not be made; GetErrorText() says why.
    bool IsValid() const { return descriptor >= 0; }
    // A path through which the copy can be opened for reading (only by this
    // process); empty when not valid.
    QString Path() const;
    QString GetErrorText() const { return errorText; }

private:
    int descriptor = -1;
    QString errorText;
};

} // namespace ZolvaInstaller::Core::Platform
