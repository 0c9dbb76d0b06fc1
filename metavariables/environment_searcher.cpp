/*
 * Looks the variable up on each Execute call and keys the result by the requested name alone, so
 * other registered names stay unset until read themselves.
 */
#include "metavariables/environment_searcher.h"

#include <QProcessEnvironment>

namespace ZolvaInstaller::MetaVariables {

EnvironmentSearcher::EnvironmentSearcher(MetaVariablesManager* manager, const QList<QString>& ids,
                                         const QString& environmentVariable, const QString& defaultValue)
    : ISearcher(manager, QStringLiteral("EnvironmentSearcher")), defaultValue(defaultValue),
      environmentVariable(environmentVariable)
{
    AddSupportedVariables(ids, false);
}

QHash<QString, QVariant> EnvironmentSearcher::Execute(const QString& name)
{
    LogCalled(name);
    // systemEnvironment does not cache, so a change made with qputenv before this call is seen.
    const QString value = QProcessEnvironment::systemEnvironment().value(environmentVariable, defaultValue);
    return {{name, QVariant(value)}};
}

} // namespace ZolvaInstaller::MetaVariables
