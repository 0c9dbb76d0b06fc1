#include "metavariables/meta_variables_manager.h"

#include "core/core_exception.h"
#include "core/log/log.h"
#include "core/log/log_filter.h"
#include "metavariables/i_searcher.h"

#include <new>
#include <vector>

namespace ZolvaInstaller::MetaVariables {

namespace {

using Core::Log;

// The value as the log and the templates write it; empty for a value without
// a text form.
QString AsText(const QVariant& value)
{
    return value.toString();
}

// The leftmost reference at or after `from`: an opening bracket, one or more
// characters other than a closing bracket, a closing bracket. `open` and
// `close` are the positions of the two brackets.
bool FindReference(const QString& text, qsizetype from, qsizetype& open, qsizetype& close)
{
    for (qsizetype at = text.indexOf(u'[', from); at >= 0; at = text.indexOf(u'[', at + 1)) {
        if (at + 1 < text.size() && text.at(at + 1) != u']') {
            const qsizetype end = text.indexOf(u']', at + 2);
            if (end < 0) {
                return false;
            }
            open = at;
            close = end;
            return true;
        }
    }
    return false;
}

} // namespace

// Info lines are many (several per look-up): LogIfLogged builds their texts
// only when they will be written.

// Expands the references of one ResolveAllNames call. A value is expanded on
// its own before it replaces its reference, so a name counts as a loop only
// while it is being expanded (it is on the path), not because a sibling
// reference already used it. The expansion keeps its own stack of texts
// being expanded instead of recursing, so a long chain of values cannot
// exhaust the thread's stack; a chain deeper than kMaxTemplateDepth fails
// as a loop does, and a result longer than kMaxTemplateResult fails as
// unresolved.
class MetaVariablesManager::Resolution {
public:
    explicit Resolution(MetaVariablesManager& manager) : manager(manager) {}

    bool Expand(const QString& input, QString& output)
    {
        frames.push_back({input, 0, QString(), QString()});
        while (true) {
            Frame& frame = frames.back();
            qsizetype open = 0;
            qsizetype close = 0;
            if (!FindReference(frame.text, frame.copied, open, close)) {
                if (!Append(frame.result, QStringView(frame.text).mid(frame.copied), frame.name)) {
                    return false;
                }
                if (frames.size() == 1) {
                    output = std::move(frame.result);
                    return true;
                }
                Frame done = std::move(frame);
                frames.pop_back();
                onPath.remove(done.name);
                expanded.insert(done.name, done.result);
                if (!Append(frames.back().result, done.result, done.name)) {
                    return false;
                }
                continue;
            }
            if (!Append(frame.result, QStringView(frame.text).mid(frame.copied, open - frame.copied), frame.name)) {
                return false;
            }
            frame.copied = close + 1;
            const QString name = frame.text.mid(open + 1, close - open - 1);
            if (const auto done = expanded.constFind(name); done != expanded.cend()) {
                if (!Append(frame.result, *done, name)) {
                    return false;
                }
                continue;
            }
            const QVariant value = manager.GetValue(name, false);
            const bool looping = onPath.contains(name) || frames.size() > kMaxTemplateDepth;
            if (value.isNull() || looping) {
                CannotResolve(name);
                if (looping) {
                    Log::LogWarning("<MetaVariablesManager> Looping detected!");
                }
                return false;
            }
            const QString valueText = AsText(value);
            Core::LogIfLogged(Log::info, [&] {
                return QString("<MetaVariablesManager> '%1' is resolved to '%2'").arg(name, valueText);
            });
            if (manager.IsLiteral(name)) {
                // A folder or a found value as written: never read as a template.
                expanded.insert(name, valueText);
                if (!Append(frame.result, valueText, name)) {
                    return false;
                }
                continue;
            }
            onPath.insert(name);
            frames.push_back({valueText, 0, QString(), name});
        }
    }

private:
    struct Frame {
        QString text;       // the text being expanded
        qsizetype copied;   // how much of it is done
        QString result;     // its expansion so far
        QString name;       // the name whose value it is; empty for the input
    };

    static void CannotResolve(const QString& name)
    {
        Log::LogWarning(QString("<MetaVariablesManager> Cannot resolve variable '%1'. Resolving stops.").arg(name));
    }

    bool Append(QString& result, QStringView part, const QString& name)
    {
        if (result.size() + part.size() > kMaxTemplateResult) {
            CannotResolve(name);
            Log::LogWarning(QString("<MetaVariablesManager> The resolved text would be longer than %1 characters.")
                                .arg(kMaxTemplateResult));
            return false;
        }
        result.append(part);
        return true;
    }

    MetaVariablesManager& manager;
    // The texts being expanded, the input first.
    std::vector<Frame> frames;
    // The names whose values are being expanded.
    QSet<QString> onPath;
    // Names already expanded in this call, with their expanded texts.
    QHash<QString, QString> expanded;
};

MetaVariablesManager::MetaVariablesManager(std::shared_ptr<MetaVariablesManager> parent) : parent(std::move(parent)) {}

MetaVariablesManager::~MetaVariablesManager() = default;

void MetaVariablesManager::SetVariable(const QString& name, const QVariant& value, std::shared_ptr<ISearcher> searcher,
                                       bool updatable, bool setting)
{
    Core::LogIfLogged(Log::info, [&] {
        return QString("<MetaVariablesManager> Setting value '%1' for variable '%2'").arg(AsText(value), name);
    });
    MetaVariableValue& entry = variables[name];
    entry.value = value;
    entry.searcher = std::move(searcher);
    entry.updatable = updatable;
    entry.setting = setting;
    entry.literal = false;
}

void MetaVariablesManager::SetLiteralVariable(const QString& name, const QVariant& value)
{
    SetVariable(name, value);
    variables[name].literal = true;
}

bool MetaVariablesManager::IsLiteral(const QString& name) const
{
    const auto found = variables.constFind(name);
    if (found != variables.cend() && (!found->value.isNull() || found->searcher)) {
        return !found->value.isNull() && found->literal;
    }
    return parent ? parent->IsLiteral(name) : false;
}

void MetaVariablesManager::UnsetVariable(const QString& name)
{
    Core::LogIfLogged(Log::info,
                      [&] { return QString("<MetaVariablesManager> Unsetting value for variable '%1'").arg(name); });
    variables.remove(name);
}

void MetaVariablesManager::SetParent(std::shared_ptr<MetaVariablesManager> newParent)
{
    parent = std::move(newParent);
}

void MetaVariablesManager::AddSearcher(const std::shared_ptr<ISearcher>& searcher)
{
    if (!searcher) {
        return;
    }
    for (const SupportedVariable& supported : searcher->GetSupportedVariables()) {
        SetVariable(supported.name, QVariant(), searcher, supported.updatable, supported.setting);
    }
}

QVariant MetaVariablesManager::GetValue(const QString& name, bool onlyLookup)
{
    Core::LogIfLogged(Log::info, [&] {
        return QString("<MetaVariablesManager> Requested value for '%1' (onlyLookup==%2).")
            .arg(name, onlyLookup ? QStringLiteral("True") : QStringLiteral("False"));
    });
    auto found = variables.constFind(name);
    if (found != variables.cend() && !found->value.isNull()) {
        Core::LogIfLogged(Log::info, [&] {
            return QString("<MetaVariablesManager> Returning previously defined value '%1'").arg(AsText(found->value));
        });
        return found->value;
    }
    if (onlyLookup) {
        Core::LogIfLogged(Log::info, [&] {
            return QString("<MetaVariablesManager> Value for '%1' variable is not defined.").arg(name);
        });
        if (parent) {
            Core::LogIfLogged(Log::info, [&] {
                return QString(
                           "<MetaVariablesManager> Moving to look for '%1' in the parent environment (only lookup).")
                    .arg(name);
            });
            return parent->GetValue(name, true);
        }
        return QVariant();
    }
    if (found != variables.cend() && found->searcher) {
        return runSearcher(name, *found);
    }
    if (parent) {
        Core::LogIfLogged(Log::info, [&] {
            return QString("<MetaVariablesManager> Var '%1' is not defined, moving to look in the parent environment")
                .arg(name);
        });
        return parent->GetValue(name, false);
    }
    Core::LogIfLogged(Log::info, [&] {
        return QString(
                   "<MetaVariablesManager> Var '%1' is not defined. Searcher is not set. Parent is not set. Returning "
                   "empty value.")
            .arg(name);
    });
    return QVariant();
}

QVariant MetaVariablesManager::runSearcher(const QString& name, const MetaVariableValue& entry)
{
    if (searching.contains(name)) {
        Log::LogWarning(
            QString("<MetaVariablesManager> The searcher of '%1' needs the value of '%1' itself.").arg(name));
        Log::LogWarning("<MetaVariablesManager> Looping detected!");
        return QVariant();
    }
    // Held here: the searcher may overwrite its own entry while it runs.
    const std::shared_ptr<ISearcher> searcher = entry.searcher;
    const bool updatable = entry.updatable;
    const bool setting = entry.setting;
    Core::LogIfLogged(Log::info, [&] {
        return QString("<MetaVariablesManager> Value is not defined, executing searcher '%1'").arg(searcher->GetType());
    });
    searching.insert(name);
    QHash<QString, QVariant> results;
    try {
        results = searcher->Execute(name);
    } catch (...) {
        searching.remove(name);
        throw;
    }
    searching.remove(name);
    for (auto result = results.cbegin(); result != results.cend(); ++result) {
        Core::LogIfLogged(Log::info, [&] {
            return QString("<MetaVariablesManager> Defining '%1' = '%2' returned by the searcher")
                .arg(result.key(), AsText(result.value()));
        });
        SetVariable(result.key(), result.value(), searcher, updatable, setting);
        // Found on the system, not written by a packager: used as it is.
        variables[result.key()].literal = searcher->FindsLiteralValues();
    }
    const auto found = variables.constFind(name);
    return found != variables.cend() ? found->value : QVariant();
}

void MetaVariablesManager::ClearUpdatableValues()
{
    for (MetaVariableValue& entry : variables) {
        if (entry.updatable) {
            entry.value = QVariant();
        }
    }
}

QHash<QString, QString> MetaVariablesManager::GetSettings()
{
    // Names first: reading may run searchers that add entries to the table.
    QList<QString> names;
    for (auto entry = variables.cbegin(); entry != variables.cend(); ++entry) {
        if (entry->setting) {
            names.append(entry.key());
        }
    }
    QHash<QString, QString> settings;
    for (const QString& name : names) {
        settings.insert(name, AsText(GetValue(name, false)));
    }
    return settings;
}

QString MetaVariablesManager::ResolveAllNames(const QString& text, bool& ok)
{
    Core::LogIfLogged(
        Log::info, [&] { return QString("<MetaVariablesManager> Resolving all names, Input text is '%1'").arg(text); });
    QString result;
    try {
        ok = Resolution(*this).Expand(text, result);
    } catch (const std::bad_alloc&) {
        Log::LogError("<MetaVariablesManager> Out of memory while resolving names. Resolving stops.");
        ok = false;
    }
    if (!ok) {
        result = text;
    }
    Core::LogIfLogged(Log::info, [&] {
        return QString("<MetaVariablesManager> Resolving all names, Output text is '%1'").arg(result);
    });
    return result;
}

QString MetaVariablesManager::ResolveAllNames(const QString& text)
{
    bool ok = true;
    return ResolveAllNames(text, ok);
}

QList<QString> MetaVariablesManager::ResolveAllNames(const QList<QString>& texts, bool& ok)
{
    ok = true;
    QList<QString> resolved;
    resolved.reserve(texts.size());
    for (const QString& text : texts) {
        resolved.append(ResolveAllNames(text, ok));
        if (!ok) {
            return texts;
        }
    }
    return resolved;
}

QString Render(const QString& text, MetaVariablesManager& manager)
{
    bool ok = true;
    const QString result = manager.ResolveAllNames(text, ok);
    if (!ok) {
        throw Core::CoreException(QString("Variable resolution error in template '%1'.").arg(text));
    }
    return result;
}

} // namespace ZolvaInstaller::MetaVariables
