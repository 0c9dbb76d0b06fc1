#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

namespace ZolvaInstaller::Expression {

// An expression handler: one expression text and the variables to bind
// while it is evaluated, with the result or the reason of the last failure.
class IExpression {
public:
    virtual ~IExpression() = default;

    // Replaces the text and the whole variable table.
    virtual void Initialize(const QString& text, const QHash<QString, QVariant>& variables) = 0;
    // Evaluates the text with the variables bound; true on success, after
    // which Value() holds the result. On failure Value() is null and
    // GetErrorMessage() says why.
    virtual bool Compile() = 0;
    virtual QVariant Value() const = 0;
    virtual void SetExpression(const QString& text) = 0;
    virtual QString GetExpression() const = 0;
    virtual void SetVariable(const QString& name, const QVariant& value) = 0;
    // The variable's value; null for a name not in the table.
    virtual QVariant GetVariable(const QString& name) const = 0;
    virtual bool IsVariableSet(const QString& name) const = 0;
    virtual QHash<QString, QVariant> GetVariables() const = 0;
    virtual QString GetErrorMessage() const = 0;
};

} // namespace ZolvaInstaller::Expression
