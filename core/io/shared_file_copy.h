#pragma once

#include <QString>

namespace ZolvaInstaller::Core::IO {

// How PlaceSharedCopy put the file at its destination.
enum class SharedCopyKind { Clone, Copy };

// Puts a file with the content of `source` at `destination` (replacing what
// is there) without copying the data where the system allows: a clone that
// shares the source's blocks copy-on-write on file systems that offer one,
// else a copy (CopyFileQ). Never a second name of the source: a change made
// to the source later (a file of the user's package) would change the
// destination with it. The destination appears complete or not at all, and
// its entry reaches the disk before the call returns. Throws what CopyFileQ
// throws.
SharedCopyKind PlaceSharedCopy(const QString& source, const QString& destination);

} // namespace ZolvaInstaller::Core::IO
