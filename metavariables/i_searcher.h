#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

namespace ZolvaInstaller::MetaVariables {

class MetaVariablesManager;

// One name that a searcher can produce, with the flags that AddSearcher
// copies into the manager's entry for it.
struct SupportedVariable {
    QString name;
    // The value follows the component selection: ClearUpdatableValues drops it.
    bool updatable = false;
    // The value is a user setting; searchers always leave this false.
    bool setting = false;

    bool operator==(const SupportedVariable&) const = default;
};

// The base of every searcher: something that produces the values of one or
// more meta-variables on demand.
//
// A searcher is registered on a manager with MetaVariablesManager::AddSearcher
// for every name of GetSupportedVariables(). The first time one of these names
// is read while it has no value, the manager calls Execute() with that name
// on the reading thread and stores every pair of the result, so one run may
// fill several names. A result without the requested name (or with a null
// value for it) leaves the name unset, and the searcher runs again on the
// next read.
//
// Writing a searcher:
// - derive, pass the manager and the type name (the class name, e.g.
//   "FileSearcher") to the constructor, and call AddSupportedVariables with
//   the names in the constructor (updatable only where the value depends on
//   the current component selection);
// - implement Execute: log "<MetaVariablesManager> ..." at info level first,
//   never throw for a failed search (log one warning or error line and
//   return an empty result), and return plain QVariant values (QString,
//   bool, int, double) that condition expressions can read;
// - use GetManager() to resolve references in the searcher's own texts with
//   ResolveAllNames; the manager owns the searcher, so this pointer stays
//   valid while Execute runs.
//
// Searchers are created with std::make_shared of the concrete class and held
// only by shared pointers; the destructor is protected so that no other
// owner can delete one through this base.
class ISearcher {
public:
    ISearcher(const ISearcher&) = delete;
    ISearcher& operator=(const ISearcher&) = delete;

    QString GetType() const { return type; }

    // Appends one entry per name, in order, with `updatable` and setting
    // false. A name added twice is listed twice.
    void AddSupportedVariables(const QList<QString>& names, bool updatable);
    QList<SupportedVariable> GetSupportedVariables() const { return supportedVariables; }

    // The values found for a read of `name`, keyed by variable name.
    virtual QHash<QString, QVariant> Execute(const QString& name) = 0;
    // Whether what it finds is a text of the system or the user (a folder,
    // a program's output), which templates insert as written; false for
    // values a packager wrote, which keep their expansion.
    virtual bool FindsLiteralValues() const { return false; }

protected:
    ISearcher(MetaVariablesManager* manager, const QString& type);
    ~ISearcher() = default;

    // The manager this searcher was created for (not owned; may be null).
    MetaVariablesManager* GetManager() const { return owner; }

    // The info line every searcher writes first: which searcher runs for
    // which name.
    void LogCalled(const QString& name) const;

private:
    QString type;
    QList<SupportedVariable> supportedVariables;
    MetaVariablesManager* owner;
};

} // namespace ZolvaInstaller::MetaVariables
