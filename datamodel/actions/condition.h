#pragma once

#include <QString>

namespace ZolvaInstaller::DataModel {

// One condition expression over the meta-variables; the expression
// evaluator decides whether it holds.
class Condition {
public:
    virtual void SetExpression(const QString& expression) { this->expression = expression; }
    virtual QString GetExpression() const { return expression; }
    virtual ~Condition() = default;

private:
    QString expression;
};

// The expression that detects an installed package.
class DetectionCondition : public Condition {};

// The expression under which a custom action runs.
class ExecutionCondition : public Condition {};

} // namespace ZolvaInstaller::DataModel
