#pragma once

#include <QString>

#include <optional>

namespace ZolvaInstaller::InstallClient {

// `folder` joined with the relative `fileName` (cleaned, native separators)
// when the result stays inside the folder. Refused, with an empty result:
// an empty name, an absolute name, a name with a NUL character and a name
// that climbs out of the folder once cleaned ("../x", "a/../../x"). Every
// name read from a manifest goes through this before it is fetched, read or
// copied. Never touches the disk.
std::optional<QString> JoinInsideFolder(const QString& folder, const QString& fileName);

}  // namespace ZolvaInstaller::InstallClient
