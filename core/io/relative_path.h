#pragma once

#include <QString>

namespace ZolvaInstaller::Core::IO {

// True when a relative path, once cleaned, climbs above the folder it is
// relative to ("..", "../x", "a/../../x"). Names that merely begin with two
// dots ("..cache") stay inside. Never touches the disk.
bool ClimbsAboveBase(const QString& relativePath);

}  // namespace ZolvaInstaller::Core::IO
