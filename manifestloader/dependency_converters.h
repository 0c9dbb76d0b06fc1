#pragma once

#include "manifestloader/manifest_converters.h"

namespace ZolvaInstaller {

namespace DataModel {
class Dependency;
class NativeDependency;
class OperatingSystemDefinition;
} // namespace DataModel

// Dependencies on other unified packages, on packages of a Linux
// distribution, and the operating-system definitions both of them and the
// supported-operating-system rules name.
class DependencyConverters : public virtual ManifestConverters {
public:
    // `id` and `version` required; `type` (default required), the expression,
    // the three ignore flags, `visible` and the product tags of `when`.
    static DataModel::Dependency JsonObjectToDependency(const Core::Json::JsonObject& json);
    // No key required: `type`, the Debian and RPM names and ranges, and the
    // operating systems of `supportedOS`.
    static DataModel::NativeDependency JsonObjectToNativeDependency(const Core::Json::JsonObject& json);
    // `type` required and read before `version`, since the macOS version
    // numbering depends on it.
    static DataModel::OperatingSystemDefinition
    JsonObjectToOperatingSystemDefinition(const Core::Json::JsonObject& json);
};

} // namespace ZolvaInstaller
