#pragma once

#include "manifestloader/manifest_converters.h"

namespace ZolvaInstaller {

namespace DataModel {
class ARP;
class ExecuteParameters;
class ExitCodes;
class Manifest;
class MsiInfo;
class MsiTransform;
} // namespace DataModel

// The blocks of a unified package that say how its installer package or
// program is run and registered, and which packages it provides. The loader
// only stores them; the back end runs them.
class PackageExecutionConverters : public virtual ManifestConverters {
public:
    // "productCode" (required), "productLanguage" (32-bit integer, 1033 when
    // absent), "productVersion", "upgradeCode" (required), "msiTransforms"
    // (an object or an array of objects). The codes are braced GUIDs
    // (Core::LogicErrorException "Incorrect MSI product code format: " or
    // "Incorrect MSI upgrade code format: " plus the text otherwise).
    static DataModel::MsiInfo JsonObjectToMsiInfo(const Core::Json::JsonObject& json);
    // "fileName" (string) and "productLanguage" (32-bit integer), both
    // required; neither is validated.
    static DataModel::MsiTransform JsonObjectToMsiTransform(const Core::Json::JsonObject& json);
    // "fileName" (required), "parameters" and "certificateFileNames" (a
    // string or an array of strings, kept in order with repeats). The file
    // name is the program to run and may name it by an absolute path.
    static DataModel::ExecuteParameters JsonObjectToExecuteParameters(const Core::Json::JsonObject& json);
    // "success" and "rebootRequired": an integer or an array of integers; a
    // repeated code is dropped with a warning. Without success codes only 0
    // is a success.
    static DataModel::ExitCodes JsonObjectToExitCodes(const Core::Json::JsonObject& json);
    // The add/remove-programs record: "id" (id format checked), "publisher"
    // ("Zolva Corporation" when absent), "helpLink", "urlInfoAbout",
    // "urlUpdateInfo" and the media resource "icon"; nothing is required.
    static DataModel::ARP JsonObjectToArp(const Core::Json::JsonObject& json);
    // A provided package: a bare header with "id" and "version" required,
    // "language" and "type" optional (component when absent; matched
    // exactly).
    static DataModel::Manifest JsonObjectToProvide(const Core::Json::JsonObject& json);
};

} // namespace ZolvaInstaller
