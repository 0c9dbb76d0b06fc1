#pragma once

#include <QString>

#include <memory>

namespace ZolvaInstaller::DataModel {
class Condition;
}
namespace ZolvaInstaller::MetaVariables {
class MetaVariablesManager;
}
namespace ZolvaInstaller::Expression {
class Expression;
}

namespace ZolvaInstaller::StowkeeperCommon {

// What evaluating a condition gave.
enum class ConditionResult : int {
    None = 0,   // the expression is empty: nothing to evaluate
    Failed = 1, // the expression could not be compiled or run
    True = 2,
    False = 3,
};

// Evaluates one condition of a manifest over the caller's meta-variables,
// which must outlive the handler. Used for one evaluation, on one thread.
class ConditionHandler {
public:
    // Copies the condition's expression; evaluates nothing yet.
    ConditionHandler(const DataModel::Condition& condition, MetaVariables::MetaVariablesManager& variables);
    virtual ~ConditionHandler();

    ConditionHandler(const ConditionHandler&) = delete;
    ConditionHandler& operator=(const ConditionHandler&) = delete;

    // Evaluates (again) with the variables' current values. Exceptions of
    // searchers that run for the variables pass through.
    virtual ConditionResult Evaluate();

private:
    QString expression;
    MetaVariables::MetaVariablesManager& variables;
    std::unique_ptr<Expression::Expression> evaluator; // made on the first evaluation
};

// The handler of a package's detect condition.
class DetectConditionHandler : public ConditionHandler {
public:
    using ConditionHandler::ConditionHandler;
};

} // namespace ZolvaInstaller::StowkeeperCommon
