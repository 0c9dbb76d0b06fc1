#pragma once

#include <QString>

namespace ZolvaInstaller::Core::IO {

// Copies a file's content and permission bits into a new file; false when
// the destination exists already or the copy fails (a partial destination is
// removed again). The data is written in place, without a temporary file and
// without waiting for the disk: for bulk copies such as backups, which are
// cheap to redo and need no protection against a crash half-way.
bool CopyFileDirect(const QString& source, const QString& destination);

}  // namespace ZolvaInstaller::Core::IO
