/*
 * Evaluates one expression text against a table of variables on the calling thread's script
 * engine. Compile() derives a key from the bindable names, fetches the scope object the engine
 * keeps for that key, writes the current values into it and runs the text against it. Results and
 * errors stay from one Compile() to the next; changing the text or a variable does not clear them.
 */
#include "expression/expression_qjs.h"

#include "core/core_exception.h"
#include "expression/thread_script_engine_p.h"

#include <QJSEngine>
#include <QJSManagedValue>
#include <QJSValue>

#include <algorithm>

namespace ZolvaInstaller::Expression {

namespace {

QJSValue ScriptValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QJSValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        // Script numbers are doubles, so integers beyond 2^53 lose precision: 9007199254740993
        // arrives as 9007199254740992.
        return QJSValue(value.toDouble());
    case QMetaType::QString:
        return QJSValue(value.toString());
    default:
        return QJSValue(QJSValue::UndefinedValue);
    }
}

bool IsIdentifier(const QString& name)
{
    if (name.isEmpty() || name.front().isDigit()) {
        return false;
    }
    return std::all_of(name.cbegin(), name.cend(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
    });
}

} // namespace

void ExpressionQJS::Initialize(const QString& text, const QHash<QString, QVariant>& table)
{
    expression = text;
    variables = table;
    // Null, not just empty, marks the key as outdated; an empty key that is not null stands for a
    // table without bindable names.
    scopeNames = QString();
}

void ExpressionQJS::SetVariable(const QString& name, const QVariant& value)
{
    // A new value for a known name leaves the key valid, so the same scope is used again.
    if (!variables.contains(name)) {
        scopeNames = QString();
    }
    variables.insert(name, value);
}

bool ExpressionQJS::IsBindableName(const QString& name)
{
    if (!IsIdentifier(name)) {
        return false;
    }
    try {
        return !ThreadScriptEngine::Current().IsBuiltIn(name);
    } catch (const Core::CoreException&) {
        // No engine can be made here, so nothing will be evaluated either.
        return !ThreadScriptEngine::IsReservedWord(name);
    }
}

bool ExpressionQJS::Compile()
{
    result = QVariant();
    errorMessage.clear();
    if (expression.isEmpty()) {
        return false;
    }
    try {
        ThreadScriptEngine& thread = ThreadScriptEngine::Current();
        if (scopeNames.isNull()) {
            QStringList names;
            for (auto variable = variables.cbegin(); variable != variables.cend(); ++variable) {
                if (!thread.IsBuiltIn(variable.key())) {
                    names.append(variable.key());
                }
            }
            // QHash has no fixed order; sorting gives equal sets of names equal keys.
            names.sort();
            // Each name with its length, so that no two sets share a key.
            scopeNames = QStringLiteral("");
            for (const QString& name : names) {
                // "ab" and "c" give "2:ab1:c", while "a" and "bc" give "1:a2:bc".
                scopeNames += QString::number(name.size()) + u':' + name;
            }
        }
        bool created = false;
        QJSManagedValue& scope = thread.Scope(scopeNames, created);
        for (auto variable = variables.cbegin(); variable != variables.cend(); ++variable) {
            // Inside the scope a property hides a global of the same name, so a built-in name in
            // the table is left out. Values are written every time because a kept scope still
            // holds the previous ones.
            if (!thread.IsBuiltIn(variable.key())) {
                scope.setProperty(variable.key(), ScriptValue(variable.value()));
            }
        }
        // Sealing has to follow the first binding, since a sealed object takes no new properties;
        // existing ones stay writable for later evaluations.
        if (created) {
            thread.Seal(scope);
        }
        bool thrown = false;
        bool interrupted = false;
        const QJSValue value = thread.Evaluate(scope.toJSValue(), expression, thrown, interrupted);
        // Tested before `thrown`, so that a stopped evaluation is reported as a timeout and not as
        // a script error.
        if (interrupted) {
            errorMessage = QString("<ExpressionQJS>: error :evaluation stopped after %1 ms").arg(kTimeLimit.count());
            return false;
        }
        if (thrown || value.isError()) {
            errorMessage = "<ExpressionQJS>: error :" + value.toString();
            return false;
        }
        // The engine's wrapper has already turned objects into false, so converting the value runs
        // no script after the time limit has stopped counting.
        result = value.toVariant();
        return true;
    } catch (const Core::CoreException& e) {
        errorMessage = "<ExpressionQJS>: exception caught: " + e.GetReason();
        result = QVariant();
        return false;
    }
}

} // namespace ZolvaInstaller::Expression
