/*
 * Wraps the condition handler so that a CoreException becomes the result Failed, which callers can
 * treat like any other result.
 */
#include "stowkeeper/sequence/step_condition.h"

#include "core/core_exception.h"
#include "core/log/log.h"
#include "datamodel/actions/condition.h"

namespace ZolvaInstaller::Stowkeeper::Sequence {

StowkeeperCommon::ConditionResult EvaluateCondition(const DataModel::Condition& condition,
                                                    MetaVariables::MetaVariablesManager& variables)
{
    try {
        return StowkeeperCommon::ConditionHandler(condition, variables).Evaluate();
    } catch (const Core::CoreException& e) {
        // The expression is logged with the reason to show which condition failed. Exceptions of
        // other types are not caught.
        Core::Log::LogError(
            QString("Cannot evaluate condition '%1': %2").arg(condition.GetExpression(), e.GetReason()));
        return StowkeeperCommon::ConditionResult::Failed;
    }
}

} // namespace ZolvaInstaller::Stowkeeper::Sequence
