#pragma once

#include "datamodel/ide/eclipse.h"
#include "datamodel/ide/eclipse_package.h"
#include "datamodel/ide/ide_integration.h"
#include "datamodel/ide/plugin_dependency.h"
#include "datamodel/ide/visual_studio.h"
#include "datamodel/ide/vsix_package.h"
#include "datamodel/ide/xcode.h"
#include "manifestloader/manifest_converters.h"

namespace ZolvaInstaller {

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
