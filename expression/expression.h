#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace ZolvaInstaller::MetaVariables {
class MetaVariablesManager;
}

namespace ZolvaInstaller::Expression {

class IExpression;

// A condition of a manifest: a script expression over meta-variables. A name
// between square brackets stands for the variable's value with its own type
// (an unset one for an empty text); a bare name outside quotes for the value
// converted to a boolean (an unset one for false). Names the script engine
// defines (Math, JSON, ...) and reserved words keep their script meaning;
// bracketed names that are no plain identifiers (component ids with dots or
// hyphens) are bound under generated names.
//
// Used by one thread at a time; the script engine is the calling thread's.
class Expression {
public:
    static constexpr qint64 kMaxReadText = 64 * 1024 * 1024;

    explicit Expression(MetaVariables::MetaVariablesManager& manager);
    virtual ~Expression();
    Expression(const Expression&) = delete;
    Expression& operator=(const Expression&) = delete;

    // Analyses `text`, binds the current values and evaluates; true when the
    // evaluation succeeded (then read Result()). A text outside the grammar
    // of conditions (see ConditionGrammar) fails without being evaluated,
    // as does one whose references read more than kMaxReadText characters
    // of values in all (the engine would build texts of that size) or one
    // that runs out of memory (std::bad_alloc never escapes). An empty text evaluates the
    // last analysed one again with fresh values. Exceptions of searchers
    // that run while binding pass through.
    bool Calculate(const QString& text);
    // The value of the last evaluation as a boolean; false without one.
    bool Result() const;

    void SetVariable(const QString& name, const QVariant& value);
    QVariant GetVariable(const QString& name) const;
    QString GetErrorMessage() const;
    // Runs the analysis alone.
    bool PreProcessing(const QString& text);

    // Whether a name may be bound as a variable: no name the script engine
    // defines itself, no reserved word. This and the handler CreateHandler
    // makes come from the script engine the program links: the engine in
    // this process (script_engine_in_process.cpp, with Qt Qml) unless the
    // program defines both itself, as the back end does to load the engine
    // only when it evaluates a condition.
    static bool IsBindableName(const QString& name);

    // The names found by the last analysis, as the meta-variable names
    // (bracketed, bare), in order of discovery.
    QStringList GetValueVariables() const;
    QStringList GetBooleanVariables() const { return booleanVariables; }

private:
    // A bracketed name: the meta-variable it reads and the script global it
    // is bound to.
    struct ValueVariable {
        QString name;
        QString scriptName;
    };

    bool resolveVariables(const QString& text);
    // Binds the current values; returns how many characters of text the
    // references read in all (a name read twice counts twice).
    qint64 setVariablestoHandler();
    bool Compile();
    static std::unique_ptr<IExpression> CreateHandler();

    MetaVariables::MetaVariablesManager* manager;
    std::unique_ptr<IExpression> handler;
    QList<ValueVariable> valueVariables;
    QStringList booleanVariables;
    bool resolved = false;
    QString analysedText;
    // Why the analysed text is outside the grammar of conditions; empty
    // when it is inside.
    QString refusal;
    // Why the last evaluation was refused for what it reads; empty when it
    // was not.
    QString readRefusal;
};

} // namespace ZolvaInstaller::Expression
