#include "manifestloader/execution_condition_converters.h"

#include "datamodel/actions/condition.h"

namespace ZolvaInstaller {

using namespace Qt::StringLiterals;

DataModel::ExecutionCondition
ExecutionConditionConverters::JsonObjectToExecutionCondition(const Core::Json::JsonObject& json)
{
    static const QList<QString> required{u"expression"_s};
    DataModel::ExecutionCondition condition;
    SetValue(u"expression"_s, &condition, json, &DataModel::Condition::SetExpression,
             &Core::Json::JsonValueBase::GetString, required);
    return condition;
}

} // namespace ZolvaInstaller
