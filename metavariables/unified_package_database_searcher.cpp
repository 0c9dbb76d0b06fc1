/*
 * Asks the database for the folders matching a query fixed at construction and answers with the
 * first. The requested name only labels the answer and does not alter the query, so all ids of one
 * searcher stand for the same package.
 */
#include "metavariables/unified_package_database_searcher.h"

#include "core/log/log.h"

namespace ZolvaInstaller::MetaVariables {

// The braces fill the query by position, so the order here must match the members of
// InstalledComponentQuery.
UnifiedPackageDatabaseSearcher::UnifiedPackageDatabaseSearcher(MetaVariablesManager* manager, const QList<QString>& ids,
                                                               const QString& name, const Core::VersionRange& version,
                                                               const QString& language, const QString& productName,
                                                               const Core::VersionRange& productVersion,
                                                               const QString& productLanguage,
                                                               IInstalledComponents* database)
    : ISearcher(manager, QStringLiteral("UnifiedPackageDatabaseSearcher")), query{name,           version,
                                                                                  language,       productName,
                                                                                  productVersion, productLanguage},
      database(database)
{
    AddSupportedVariables(ids, false);
}

QHash<QString, QVariant> UnifiedPackageDatabaseSearcher::Execute(const QString& name)
{
    LogCalled(name);
    // The manager treats false as a value, unlike the null variant, so both early returns below
    // still give the name an answer.
    QHash<QString, QVariant> result{{name, false}};
    if (!database) {
        Core::Log::LogWarning("<MetaVariablesManager> Can't execute UnifiedPackageDatabaseSearcher, because pointer "
                              "to dataBase is nullptr.");
        return result;
    }
    const QList<QString> folders = database->GetInstallFolders(query);
    if (folders.isEmpty()) {
        Core::Log::LogWarning(QString("<MetaVariablesManager> Component named '%1' not found!").arg(query.id));
        return result;
    }
    // Inserting under an existing key replaces its value, so the false disappears and one entry
    // remains. With the folders "/opt/a" and "/opt/b" the name gets "/opt/a"; which one comes
    // first is up to GetInstallFolders.
    result.insert(name, folders.first());
    return result;
}

} // namespace ZolvaInstaller::MetaVariables
