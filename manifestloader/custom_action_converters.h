#pragma once

#include "manifestloader/execution_condition_converters.h"

namespace ZolvaInstaller {

namespace DataModel {
class CustomAction;
}

// The programs and library functions a unified package runs before or after
// it is installed or removed.
class CustomActionConverters : public virtual ExecutionConditionConverters {
public:
    // `id`, `fileName` and `executionType` required. The execution type is
    // one of "pre-install", "post-install", "pre-remove", "post-remove" in
    // any letter case; an unknown one is refused like a missing one, so that
    // an action never runs in a phase the manifest did not name. File name,
    // function and working directory are stored as written.
    static DataModel::CustomAction JsonObjectToCustomAction(const Core::Json::JsonObject& json);
};

} // namespace ZolvaInstaller
