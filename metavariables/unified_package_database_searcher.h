#pragma once

#include "metavariables/i_installed_components.h"
#include "metavariables/i_searcher.h"

namespace ZolvaInstaller::MetaVariables {

// Gives its names the installation folder of an installed component (a
// unified package) recorded in the installation cache database, or false when
// none is recorded.
class UnifiedPackageDatabaseSearcher final : public ISearcher {
public:
    // `database` is not owned and may be null; its owner keeps it alive as
    // long as the searcher may be asked.
    UnifiedPackageDatabaseSearcher(MetaVariablesManager* manager, const QList<QString>& ids, const QString& name,
                                   const Core::VersionRange& version, const QString& language,
                                   const QString& productName, const Core::VersionRange& productVersion,
                                   const QString& productLanguage, IInstalledComponents* database);

    // Exactly one entry under the requested name: the folder of the first
    // matching record (QString), else false. Failures of the database are
    // thrown to the caller.
    QHash<QString, QVariant> Execute(const QString& name) override;
    bool FindsLiteralValues() const override { return true; }

private:
    InstalledComponentQuery query;
    IInstalledComponents* database;
};

} // namespace ZolvaInstaller::MetaVariables
