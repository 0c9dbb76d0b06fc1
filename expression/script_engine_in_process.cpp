// The script engine of the programs that link Qt Qml anyway: the handler
// evaluates on the calling thread's engine in this process. Compiled on its
// own (never in a batch with other sources), so that a program that defines
// these itself links none of the engine.
#include "expression/expression.h"
#include "expression/expression_qjs.h"

namespace ZolvaInstaller::Expression {

std::unique_ptr<IExpression> Expression::CreateHandler()
{
    return std::make_unique<ExpressionQJS>();
}

bool Expression::IsBindableName(const QString& name)
{
    return ExpressionQJS::IsBindableName(name);
}

} // namespace ZolvaInstaller::Expression
