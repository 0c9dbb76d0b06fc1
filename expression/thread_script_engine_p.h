#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>

class QJSEngine;
class QJSManagedValue;
class QJSValue;

namespace ZolvaInstaller::Expression {

class EvaluationWatchdog;

// The script engine of the calling thread, with what the handlers need
// around it: the names the engine defines itself, which are never bound as
// variables, the function that evaluates a text with a scope of variables,
// and the watchdog that stops endless scripts.
//
// The global object and every built-in object and prototype are frozen once
// the engine is set up, and Promise is removed: no evaluation can leave a
// global behind, change a built-in for the next one or queue work that runs
// after it. Variables
// are not globals but properties of a scope object that holds exactly the
// names of one evaluation (see ExpressionQJS), so nothing has to be removed
// between evaluations.
//
// Each thread gets its own, created on first use and destroyed when the
// thread ends; the main thread's is destroyed when the application object
// is, so none outlives it or is left to static destruction.
class ThreadScriptEngine {
public:
    // The calling thread's engine; throws Core::CoreException when there is
    // no application object (the script engine needs one).
    static ThreadScriptEngine& Current();

    ~ThreadScriptEngine();
    ThreadScriptEngine(const ThreadScriptEngine&) = delete;
    ThreadScriptEngine& operator=(const ThreadScriptEngine&) = delete;

    QJSEngine& Engine() { return *engine; }
    EvaluationWatchdog& Watchdog() { return *watchdog; }

    // The scope object for one set of variable names (`names`, a key that
    // tells the set apart), without prototype: the names of an evaluation are
    // exactly its properties. Scopes are kept for the next evaluation with
    // the same names, which only sets their values again. `created` tells
    // that the scope is new: give it its properties, then Seal it, so that no
    // script can add or remove names for the evaluations that follow.
    QJSManagedValue& Scope(const QString& names, bool& created);
    void Seal(QJSManagedValue& scope);

    // Evaluates `text` with the properties of `scope` as its innermost
    // names, under the watchdog. `thrown` tells whether the script threw
    // (the result is then what it threw) and `interrupted` whether the
    // watchdog stopped it.
    QJSValue Evaluate(const QJSValue& scope, const QString& text, bool& thrown, bool& interrupted);

    // Whether `name` is a reserved word of the language or a global the
    // engine defines (Math, JSON, Number, undefined, ...).
    bool IsBuiltIn(const QString& name) const;
    // Whether `name` is a reserved word or literal of the language.
    static bool IsReservedWord(const QString& name);

private:
    ThreadScriptEngine();

    std::unique_ptr<QJSEngine> engine;
    QSet<QString> builtIns;
    std::unique_ptr<QJSManagedValue> evaluator;
    std::unique_ptr<QJSManagedValue> sealer;
    QHash<QString, std::shared_ptr<QJSManagedValue>> scopes;
    std::unique_ptr<EvaluationWatchdog> watchdog;
};

} // namespace ZolvaInstaller::Expression
