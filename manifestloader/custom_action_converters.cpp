/*
 * Reads one custom action of a package from JSON into a value. Most keys go straight to a setter;
 * the execution condition is a nested object handled by the inherited converter, and the execution
 * type is translated from text by a table. Nothing is run or looked up on disk here.
 */
#include "manifestloader/custom_action_converters.h"

#include "datamodel/actions/custom_action.h"

namespace ZolvaInstaller {

using namespace Qt::StringLiterals;
using Core::Json::JsonValueBase;

DataModel::CustomAction CustomActionConverters::JsonObjectToCustomAction(const Core::Json::JsonObject& json)
{
    // These three have no usable default: what to refer to, what to run and when. A missing one
    // throws.
    static const QList<QString> required{u"id"_s, u"fileName"_s, u"executionType"_s};
    using DataModel::CustomAction;
    CustomAction action;
    SetValue(u"id"_s, &action, json, &CustomAction::SetId, &JsonValueBase::GetString, required);
    SetValue(u"executionCondition"_s, &action, json, &CustomAction::SetExecutionCondition,
             JsonObjectToExecutionCondition, required);
    SetValue(u"workingDirectory"_s, &action, json, &CustomAction::SetWorkingDirectory, &JsonValueBase::GetString,
             required);
    SetValue(u"fileName"_s, &action, json, &CustomAction::SetFileName, &JsonValueBase::GetString, required);
    SetValue(u"function"_s, &action, json, &CustomAction::SetFunction, &JsonValueBase::GetString, required);
    SetValue(u"ignoreFailure"_s, &action, json, &CustomAction::SetIgnoreFailure, &JsonValueBase::GetBool, required);
    SetValue(u"deferred"_s, &action, json, &CustomAction::SetDeferredFlag, &JsonValueBase::GetBool, required);
    // Being in the required list matters twice here: it refuses an absent type and also a text the
    // table does not know.
    SetValue(u"executionType"_s, &action, json, &CustomAction::SetExecutionType, executionType, required);
    PushBackAllSimpleObj(u"parameters"_s, json, &action, &CustomAction::PushBackParameter, &JsonValueBase::GetString,
                         required);
    // The setter comes from Certificate, so the names land in that part of the action.
    PushBackAllSimpleObj(u"certificateFileNames"_s, json, &action, &DataModel::Certificate::PushBackCertificateFileName,
                         &JsonValueBase::GetString, required);
    return action;
}

} // namespace ZolvaInstaller
