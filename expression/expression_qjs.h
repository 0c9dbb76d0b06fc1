#pragma once

#include "expression/i_expression.h"

#include <chrono>

namespace ZolvaInstaller::Expression {

// Evaluates ECMAScript on the calling thread's script engine (one engine per
// thread, shared by every handler on it). The variables are bound as typed
// values on a scope of their own for each evaluation, never spliced into the
// text: bool as a boolean; int, unsigned and 64-bit integers, float and
// double as numbers; QString as a string; anything else as undefined. Names
// the engine defines itself (Math, JSON, undefined, ...) and reserved words
// are never bound, and the engine's globals and built-in objects cannot be
// changed, so no evaluation can break a later one on the same thread; a name
// outside the table is a reference error. An evaluation that runs longer than kTimeLimit
// is interrupted and fails. Nothing is logged here; the caller logs.
class ExpressionQJS final : public IExpression {
public:
    static constexpr std::chrono::milliseconds kTimeLimit{3000};

    ExpressionQJS() = default;

    void Initialize(const QString& text, const QHash<QString, QVariant>& variables) override;
    bool Compile() override;
    QVariant Value() const override { return result; }
    void SetExpression(const QString& text) override { expression = text; }
    QString GetExpression() const override { return expression; }
    void SetVariable(const QString& name, const QVariant& value) override;
    QVariant GetVariable(const QString& name) const override { return variables.value(name); }
    bool IsVariableSet(const QString& name) const override { return variables.contains(name); }
    QHash<QString, QVariant> GetVariables() const override { return variables; }
    QString GetErrorMessage() const override { return errorMessage; }

    // Whether a script variable may be called `name`: an identifier that is
    // neither a reserved word nor a global of the engine. Creates the
    // calling thread's engine when it has none.
    static bool IsBindableName(const QString& name);

private:
    QString expression;
    QHash<QString, QVariant> variables;
    QVariant result;
    QString errorMessage;
    // The bound names as one key, sorted; null when the names changed.
    QString scopeNames;
};

} // namespace ZolvaInstaller::Expression
