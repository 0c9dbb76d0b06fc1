#pragma once

#include "manifestloader/manifest_converters.h"

namespace ZolvaInstaller {

namespace DataModel {
class BlockingProcess;
class CustomPreRequisite;
class PreRequisiteId;
class PreRequisiteMessage;
class PreRequisites;
} // namespace DataModel

// A manifest's "preRequisites" block and its parts.
//
// Two rules for enumeration texts: a single value bound by key (a
// prerequisite id's "type") is lower-cased and an unknown text keeps the
// default silently, while every element of an array of install modes,
// sequences, host architectures or Visual Studio years must match its table
// exactly (ManifestSchemaException "Unknown Install Mode!" and its siblings
// otherwise). Those arrays must be arrays: a single string throws
// LogicErrorException "JSON value '<key>' is not array".
class PreRequisiteConverters : public virtual ManifestConverters {
public:
    // Every key optional, read in this order: "requireAdminRights",
    // "requireTempFolder" (booleans), "blockingProcesses", "custom" (objects),
    // "disableChildPreRequisites" (strings), "messages", "supportedIDE",
    // "supportedOS", "nativeDependencies" (objects), then the arrays
    // "unsupportedFileSystems" (names in any case; an unknown one throws
    // Core::CoreException), "supportedHostArchitecture" ("x86", "x64") and
    // "visualStudioRunning" (years such as "2019").
    //
    // "supportedOS" holds one rule; where an array is given, each element
    // replaces the one before, so the last stays in force.
    static DataModel::PreRequisites JsonObjectToPreRequisites(const Core::Json::JsonObject& json);
    // "id" (optional, so messages without one share the empty id) and
    // "localized" (required: one localized resource or an array of them; an
    // empty array will do).
    static DataModel::PreRequisiteMessage JsonObjectToPreRequisiteMessage(const Core::Json::JsonObject& json);
    // "name", "path" (strings), "executeAtMode" (array of install modes).
    static DataModel::BlockingProcess JsonObjectToBlockingProcess(const Core::Json::JsonObject& json);
    // "expression", "fileName", "function" (strings), "certificateFileNames"
    // and "parameters" (a string or an array of strings), "executeAtMode"
    // (array of install modes), "executeAtSequence" (array of sequences),
    // "ids" (array of prerequisite-id objects). Nothing is required.
    static DataModel::CustomPreRequisite JsonObjectToCustomPreRequisite(const Core::Json::JsonObject& json);
    // "id" (required) and "type" (critical, critical-retry, warning,
    // warning-retry in any case; warning otherwise).
    static DataModel::PreRequisiteId JsonObjectToPreRequisiteId(const Core::Json::JsonObject& json);
};

} // namespace ZolvaInstaller
