#pragma once

#include "manifestloader/manifest_converters.h"

namespace ZolvaInstaller {

namespace DataModel {
class ExecutionCondition;
} // namespace DataModel

// The condition under which a custom action runs.
class ExecutionConditionConverters : public virtual ManifestConverters {
public:
    // The required string "expression", stored as written (an empty text
    // too); nothing is evaluated while loading. A missing one throws
    // ManifestSchemaException "the required member 'expression' is missing".
    static DataModel::ExecutionCondition JsonObjectToExecutionCondition(const Core::Json::JsonObject& json);
};

} // namespace ZolvaInstaller
