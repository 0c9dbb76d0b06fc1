/*
 * Collects the names a searcher offers. AddSearcher reads that list once per call, so a name added
 * after registration is unknown to the manager until the searcher is registered again.
 */
#include "metavariables/i_searcher.h"

#include "core/log/log.h"

namespace ZolvaInstaller::MetaVariables {

ISearcher::ISearcher(MetaVariablesManager* manager, const QString& type) : type(type), owner(manager) {}

void ISearcher::AddSupportedVariables(const QList<QString>& names, bool updatable)
{
    for (const QString& name : names) {
        supportedVariables.append(SupportedVariable{name, updatable, false});
    }
}

void ISearcher::LogCalled(const QString& name) const
{
    Core::Log::LogInfo(QString("<MetaVariablesManager> Searcher '%1' is called for var '%2'").arg(type, name));
}

} // namespace ZolvaInstaller::MetaVariables
