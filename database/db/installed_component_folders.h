#pragma once

#include "metavariables/i_installed_components.h"

namespace ZolvaInstaller::StowkeeperCommon::DB {

class CacheDatabase;

// The installed-package searcher's view of a cache database: the
// installation folders of the registrations that match a query.
class InstalledComponentFolders final : public MetaVariables::IInstalledComponents {
public:
    // `database` is not owned and must outlive this object.
    explicit InstalledComponentFolders(CacheDatabase& database) : database(database) {}

    // The folder of every registration CacheDatabase::GetComponentStates
    // returns for the query, in its order; its exceptions pass through.
    QList<QString> GetInstallFolders(const MetaVariables::InstalledComponentQuery& query) override;

private:
    CacheDatabase& database;
};

} // namespace ZolvaInstaller::StowkeeperCommon::DB
