// Template resolution over a variable table given as text, one entry a line:
//
//   name=value        a value
//   name~template     a searcher that produces the template, resolved
//   name^             a searcher that produces nothing
//   >template         a text to resolve (any number of them)
//
// Searchers may name their own variable or each other's, so every kind of
// loop comes up. Each text must resolve or come back unchanged, never longer
// than the limit, and without a crash, a hang or an escaping exception.
#include "core/log/log.h"
#include "metavariables/i_searcher.h"
#include "metavariables/meta_variables_manager.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

using ZolvaInstaller::MetaVariables::ISearcher;
using ZolvaInstaller::MetaVariables::MetaVariablesManager;

class TemplateSearcher final : public ISearcher {
public:
    TemplateSearcher(MetaVariablesManager* manager, const QString& name, const QString& text, bool answers)
        : ISearcher(manager, QStringLiteral("TemplateSearcher")), text(text), answers(answers)
    {
        AddSupportedVariables({name}, false);
    }

    QHash<QString, QVariant> Execute(const QString& name) override
    {
        if (!answers) {
            return {};
        }
        bool ok = false;
        const QString value = GetManager()->ResolveAllNames(text, ok);
        return ok ? QHash<QString, QVariant>{{name, value}} : QHash<QString, QVariant>{};
    }

private:
    QString text;
    bool answers;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        ZolvaInstaller::Core::Log::SetOffLogLevel(true);
        return true;
    }();
    (void)quiet;
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    auto parent = std::make_shared<MetaVariablesManager>();
    auto manager = std::make_shared<MetaVariablesManager>(parent);
    QStringList texts;
    int line = 0;
    for (const QString& entry : input.split(u'\n')) {
        // Every other entry goes to the parent, so look-ups cross managers.
        MetaVariablesManager& target = (line++ % 2 == 0) ? *manager : *parent;
        if (entry.startsWith(u'>')) {
            texts.append(entry.mid(1));
        } else if (const qsizetype equals = entry.indexOf(u'='); equals > 0) {
            target.SetVariable(entry.left(equals), entry.mid(equals + 1));
        } else if (const qsizetype tilde = entry.indexOf(u'~'); tilde > 0) {
            target.AddSearcher(
                std::make_shared<TemplateSearcher>(&target, entry.left(tilde), entry.mid(tilde + 1), true));
        } else if (entry.endsWith(u'^') && entry.size() > 1) {
            target.AddSearcher(std::make_shared<TemplateSearcher>(&target, entry.chopped(1), QString(), false));
        }
    }
    for (const QString& text : texts) {
        bool ok = false;
        const QString result = manager->ResolveAllNames(text, ok);
        if (!ok && result != text) {
            std::abort(); // a failure returns the input unchanged
        }
        if (ok && result.size() > MetaVariablesManager::kMaxTemplateResult) {
            std::abort(); // longer than the limit
        }
    }
    return 0;
}
