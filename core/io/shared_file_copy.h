#pragma once

#include <QString>

namespace ZolvaInstaller::Core::IO {

// How PlaceSharedCopy put the file at its destination.
enum class SharedCopyKind { Clone, HardLink, Copy };

// Puts a file with the content of `source` at `destination` (replacing what
// is there) without copying the data where the system allows: a clone that
// shares the source's blocks on file systems that offer one, else a second
// name of the source when both lie on one file system and the source belongs
// to this process's user (so the destination gives nobody a way to change a
// file they could not change before), else a copy (CopyFileQ). The
// destination appears complete or not at all, and its entry reaches the disk
// before the call returns. Throws what CopyFileQ throws.
SharedCopyKind PlaceSharedCopy(const QString& source, const QString& destination);

} // namespace ZolvaInstaller::Core::IO
