#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <memory>

namespace ZolvaInstaller::MetaVariables {

class ISearcher;

// One entry of a manager's table.
struct MetaVariableValue {
    // The current value; the null (invalid) variant means "no value". An
    // empty text, false or 0 are values.
    QVariant value;
    // The searcher that produces this name when it has no value; empty for
    // values set directly.
    std::shared_ptr<ISearcher> searcher;
    // The value follows the component selection (see ClearUpdatableValues).
    bool updatable = false;
    // The value records a user choice (see GetSettings).
    bool setting = false;
    // The value is a text of the user or the file system (a folder, a home,
    // what a searcher found): templates insert it as written and never
    // expand references in it.
    bool literal = false;
};

// The store of named variables (meta-variables) that texts refer to as a
// name between square brackets. A manager holds a table of names and asks its
// parent for the names it cannot answer; a name bound to a searcher is
// produced by it on first read.
//
// A manager holds no lock: a chain of managers is used by one thread at a
// time, and reads may run searchers (and so write to the table) on the
// reading thread. Managers are held by std::shared_ptr.
class MetaVariablesManager {
public:
    static constexpr qsizetype kMaxTemplateDepth = 1000;
    static constexpr qsizetype kMaxTemplateResult = 1024 * 1024;

    explicit MetaVariablesManager(std::shared_ptr<MetaVariablesManager> parent = {});
    ~MetaVariablesManager();
    MetaVariablesManager(const MetaVariablesManager&) = delete;
    MetaVariablesManager& operator=(const MetaVariablesManager&) = delete;

    // Creates or overwrites the entry with all four fields.
    void SetVariable(const QString& name, const QVariant& value, std::shared_ptr<ISearcher> searcher = {},
                     bool updatable = false, bool setting = false);
    // Creates or overwrites the entry with a value that templates insert as
    // written ("Apps [old]" stays that, not a reference to "old").
    void SetLiteralVariable(const QString& name, const QVariant& value);
    // Whether the value GetValue gives for `name` is literal (no searcher
    // runs).
    bool IsLiteral(const QString& name) const;
    // Removes the entry, searcher binding included.
    void UnsetVariable(const QString& name);

    void SetParent(std::shared_ptr<MetaVariablesManager> parent);
    std::shared_ptr<MetaVariablesManager> GetParent() const { return parent; }

    // Binds every supported name of the searcher to it, unset, with the
    // name's flags; the searcher added last wins a name.
    void AddSearcher(const std::shared_ptr<ISearcher>& searcher);

    // The value of `name`: the own table's value, else what the name's
    // searcher produces (the parent is then not asked), else the parent's
    // answer; the null variant when nobody knows the name. With onlyLookup
    // no searcher runs, here or in the parents. Exceptions of a searcher pass
    // through. A read of a name whose searcher is running on this manager
    // (the searcher's own texts name it, directly or through other
    // searchers) is a loop: it logs "Looping detected!" and gives the null
    // variant without running the searcher again.
    QVariant GetValue(const QString& name, bool onlyLookup = false);

    // Unsets every own value marked updatable; bindings and flags stay, so
    // the next read runs the searcher again.
    void ClearUpdatableValues();

    // Every own name marked as a setting, with its value as text (searchers
    // run for bound names). The parents' names are not included.
    QHash<QString, QString> GetSettings();

    // Replaces every reference "[name]" in `text` by the value of the name
    // as text, and the references inside those values in turn (not inside
    // literal values). On success
    // `ok` is true; when a name has no value or refers back to itself
    // through the values being expanded (or values nest deeper than
    // kMaxTemplateDepth), when the result would be longer than
    // kMaxTemplateResult characters, or when memory runs out, `ok` is false
    // and the result is `text` unchanged.
    QString ResolveAllNames(const QString& text, bool& ok);
    QString ResolveAllNames(const QString& text);
    // Resolves each text in order; at the first failure returns `texts`
    // unchanged with `ok` false.
    QList<QString> ResolveAllNames(const QList<QString>& texts, bool& ok);

    // The own table (for diagnostics and tests).
    const QHash<QString, MetaVariableValue>& GetVariables() const { return variables; }

private:
    class Resolution;

    QVariant runSearcher(const QString& name, const MetaVariableValue& entry);

    std::shared_ptr<MetaVariablesManager> parent;
    QHash<QString, MetaVariableValue> variables;
    // The names whose searchers are running on this manager.
    QSet<QString> searching;
};

// The manager's ResolveAllNames of `text`; throws Core::CoreException
// "Variable resolution error in template '<text>'." when it fails.
QString Render(const QString& text, MetaVariablesManager& manager);

} // namespace ZolvaInstaller::MetaVariables
