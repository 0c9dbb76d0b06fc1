#pragma once

#include <QString>

namespace ZolvaInstaller::Core::IO {

class DurableWrites;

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
// The same, with the destination and its folders noted in `batch` instead
// of synced before the call returns: the caller commits the batch when the
// copy has to be on the disk (after it told others the copy is there, say).
// Until then a crash of the machine may leave the destination incomplete
// under its name: only for a file that is checked before each use.
SharedCopyKind PlaceSharedCopy(const QString& source, const QString& destination, DurableWrites& batch);

} // namespace ZolvaInstaller::Core::IO
