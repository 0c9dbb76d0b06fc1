/*
 * Runs the folder query against the cache database and keeps the directory path of each
 * registration found.
 */
#include "database/db/installed_component_folders.h"

#include "database/db/cache_database.h"

namespace ZolvaInstaller::StowkeeperCommon::DB {

QList<QString> InstalledComponentFolders::GetInstallFolders(const MetaVariables::InstalledComponentQuery& query)
{
    QList<QString> folders;
    for (const ComponentState& state : database.GetComponentStates(
             query.id, query.version, query.language, query.productId, query.productVersion, query.productLanguage)) {
        // Duplicates stay: two registrations in one folder give its path twice.
        folders.append(std::get<InstallDir>(state).GetPath());
    }
    return folders;
}

} // namespace ZolvaInstaller::StowkeeperCommon::DB
