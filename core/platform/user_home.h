#pragma once

#include <QString>

namespace ZolvaInstaller::Core::Platform {

// The home folder that the password database records for the process's real
// user, decoded as UTF-8. Empty when the database has no entry for that user
// or the entry names no home folder.
QString RealUserHomeFolder();

} // namespace ZolvaInstaller::Core::Platform
