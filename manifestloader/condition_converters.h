#pragma once

#include "manifestloader/dependency_converters.h"

namespace ZolvaInstaller {

namespace DataModel {
class Condition;
class DetectionCondition;
class InstallationCondition;
class SupportedIDE;
class SupportedOperatingSystem;
} // namespace DataModel

// The conditions of packages, shortcuts and IDE plug-ins. Expressions are
// stored as written; they are evaluated later, with the meta-variables of
// the package concerned.
class ConditionConverters : public virtual DependencyConverters {
public:
    // No key required: `requireAdminRights`, `expression`, `supportedOS`,
    // `supportedIDE` and `supportedHostArchitecture`, which must be an array
    // of architectures spelled exactly ("x86", "x64").
    static DataModel::InstallationCondition JsonObjectToInstallationCondition(const Core::Json::JsonObject& json);
    // `type` (a prerequisite type, default warning) and the `supported` and
    // `unsupported` operating-system definitions.
    static DataModel::SupportedOperatingSystem JsonObjectToSupportedOperatingSystem(const Core::Json::JsonObject& json);
    // `type` required (the IDE name), `version` a range (default any).
    static DataModel::SupportedIDE JsonObjectToSupportedIDE(const Core::Json::JsonObject& json);
    // `expression` required; the missing-key text names Condition for both.
    static DataModel::DetectionCondition JsonObjectToDetectionCondition(const Core::Json::JsonObject& json);
    static DataModel::Condition JsonObjectToCondition(const Core::Json::JsonObject& json);
};

} // namespace ZolvaInstaller
