#pragma once

#include "manifestloader/manifest_converters.h"

namespace ZolvaInstaller {

namespace DataModel {
class Eclipse;
class EclipsePackage;
class IDEIntegration;
class PluginDependency;
class VisualStudio;
class VSIXPackage;
class Xcode;
} // namespace DataModel

// A unified package's integration into Eclipse, Visual Studio and Xcode:
// the clients with their supported versions, their plug-in packages and the
// packages' dependencies.
//
// A bad plug-in or dependency id throws Core::LogicErrorException
// "Incorrect id format: " plus the id; versions and ranges that do not parse
// throw the parsers' Core::LogicErrorException.
class IDEConverters : public virtual ManifestConverters {
public:
    // "eclipse", "visualStudio", "xcode", each optional; an absent one
    // leaves its client empty.
    static DataModel::IDEIntegration JsonObjectToIDEIntegration(const Core::Json::JsonObject& json);
    // "supportedVersion" (version ranges), "embeddedEclipsePath",
    // "eclipsePackages"; nothing is required.
    static DataModel::Eclipse JsonObjectToEclipse(const Core::Json::JsonObject& json);
    // Needs "supportedVersion" or "supportedBuildToolsVersion" (presence
    // counts, an empty array will do), else ManifestSchemaException "Visual
    // Studio supported versions not found"; then those two version lists and
    // "vsixPackages".
    static DataModel::VisualStudio JsonObjectToVisualStudio(const Core::Json::JsonObject& json);
    // "supportedVersion" (version ranges), required.
    static DataModel::Xcode JsonObjectToXcode(const Core::Json::JsonObject& json);
    // "id", "version" (a version, else an Eclipse plug-in version),
    // "fileName" required; "displayName", "dependencies", "installCondition",
    // "removeCondition", "deprecatedPackages", and "supportedTarget": an
    // array of "custom" and "embedded" (matched exactly; any other text
    // throws Core::CoreException), ignored when it is not an array.
    static DataModel::EclipsePackage JsonObjectToEclipsePackage(const Core::Json::JsonObject& json);
    // "id", "fileName", "vsVersion" required; "version" optional (no Eclipse
    // form), "displayName", "dependencies", "installCondition",
    // "removeCondition", "deprecatedPackages", "certificateFileNames".
    static DataModel::VSIXPackage JsonObjectToVSIXPackage(const Core::Json::JsonObject& json);
    // "id" (required) and "version" (a version range; any version when
    // absent).
    static DataModel::PluginDependency JsonObjectToPluginDependency(const Core::Json::JsonObject& json);
};

} // namespace ZolvaInstaller
