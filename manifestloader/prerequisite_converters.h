#pragma once

#include "datamodel/prerequisites/blocking_process.h"
#include "datamodel/prerequisites/custom_prerequisite.h"
#include "datamodel/prerequisites/prerequisite_id.h"
#include "manifestloader/manifest_converters.h"

namespace ZolvaInstaller {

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
