#pragma once

#include <QtGlobal>

namespace ZolvaInstaller::Core::Database {

// How a connection opens its file. Any value other than Read opens it for
// reading and writing and creates a missing file.
enum class OpenMode : qint32 { Read = 0, ReadWrite = 1 };

// The word InsertInto writes after "INSERT OR". Any other value gives ABORT.
enum class ConflictAction : qint32 { Abort = 0, Replace = 1, Ignore = 2 };

} // namespace ZolvaInstaller::Core::Database
