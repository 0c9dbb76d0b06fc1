#pragma once

#include "core/json/json_object.h"

namespace ZolvaInstaller {

namespace DataModel {
class UnifiedPackageManifest;
}

// `installSize`, as every manifest that describes a package reads it: the
// installation directory's size under `installDir` (64-bit integer) and, in
// document order, one size per location under `additionalDirs` (an object
// of location name to 64-bit integer, repeats kept). An absent key reads
// nothing; values of another JSON type throw the wrapper's
// LogicErrorException.
void ReadInstallationSizes(DataModel::UnifiedPackageManifest& manifest, const Core::Json::JsonObject& json);

} // namespace ZolvaInstaller
