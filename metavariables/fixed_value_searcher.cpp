/*
 * Returns the stored text without searching or resolving it. FindsLiteralValues stays false here,
 * so the manager expands references in the text when a template uses the name.
 */
#include "metavariables/fixed_value_searcher.h"

#include "core/log/log.h"

namespace ZolvaInstaller::MetaVariables {

FixedValueSearcher::FixedValueSearcher(MetaVariablesManager* manager, const QList<QString>& ids, const QString& value)
    : ISearcher(manager, QStringLiteral("FixedValueSearcher")), value(value)
{
    AddSupportedVariables(ids, false);
}

QHash<QString, QVariant> FixedValueSearcher::Execute(const QString& name)
{
    // The three-argument arg fills all places in one pass, so a %1 inside the value stays as
    // written.
    Core::Log::Instance().Message(
        Core::Log::info, false,
        QString("<MetaVariablesManager> Searcher '%1' is called for variable with name '%2', and value '%3'")
            .arg(GetType(), name, value));
    return {{name, QVariant(value)}};
}

} // namespace ZolvaInstaller::MetaVariables
