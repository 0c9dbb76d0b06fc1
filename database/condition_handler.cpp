/*
 * Evaluates a condition's expression over the caller's variables and reports an empty expression,
 * a failed calculation and the two outcomes as four separate results.
 */
#include "database/condition_handler.h"

#include "datamodel/actions/condition.h"
#include "expression/expression.h"

namespace ZolvaInstaller::StowkeeperCommon {

ConditionHandler::ConditionHandler(const DataModel::Condition& condition,
                                   MetaVariables::MetaVariablesManager& variables)
    : expression(condition.GetExpression()), variables(variables)
{
}

// Defined here, where Expression is a complete type, as deleting through the unique_ptr needs.
ConditionHandler::~ConditionHandler() = default;

ConditionResult ConditionHandler::Evaluate()
{
    if (expression.isEmpty()) {
        return ConditionResult::None;
    }
    if (!evaluator) {
        evaluator = std::make_unique<Expression::Expression>(variables);
    }
    if (!evaluator->Calculate(expression)) {
        return ConditionResult::Failed;
    }
    return evaluator->Result() ? ConditionResult::True : ConditionResult::False;
}

} // namespace ZolvaInstaller::StowkeeperCommon
