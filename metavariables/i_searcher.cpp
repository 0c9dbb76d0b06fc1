#include "metavariables/i_searcher.h"

namespace ZolvaInstaller::MetaVariables {

ISearcher::ISearcher(MetaVariablesManager* manager, const QString& type) : type(type), owner(manager) {}

void ISearcher::AddSupportedVariables(const QList<QString>& names, bool updatable)
{
    for (const QString& name : names) {
        supportedVariables.append(SupportedVariable{name, updatable, false});
    }
}

} // namespace ZolvaInstaller::MetaVariables
