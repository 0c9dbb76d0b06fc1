#pragma once

#include "installclient/engine/component_graph.h"
#include "installclient/engine/filters/base_filter.h"

#include <QHash>
#include <QString>

#include <optional>

namespace ZolvaInstaller::StowkeeperCommon::DB {
class CacheDatabase;
}

namespace ZolvaInstaller::MetaVariables {
class MetaVariablesManager;
}

namespace ZolvaInstaller::InstallClient {

// Gives every component its installation folder ("InstallDir") and locks the
// components whose directory id an installed product has recorded in the
// cache database: the recorded folder, the lock flag and the locking
// product ("ProductLockDirectory") come from there. A component without
// recorded directory gets its manifest's default folder, resolved through
// its variables; only the root's default folder gets "-<InstanceId>"
// appended. Children sharing their parent's directory id take over the
// parent's folder, lock flag and locking product.
//
// A component whose "InstallDir" is set already (by the installed filter, an
// earlier run or the user) keeps that folder, yet still gets its lock flag and
// locking product from the database, so a second run after a reset of the
// flags leaves a recorded directory locked.
class LockInstallationDirectoryFilter final : public BaseFilter {
public:
    // `database` and `installerVariables` (read for "InstanceId") may be null.
    LockInstallationDirectoryFilter(ComponentGraph* graph, StowkeeperCommon::DB::CacheDatabase* database,
                                    MetaVariables::MetaVariablesManager* installerVariables);
    void Execute() override;

    // Locks the node to its recorded directory; false when none is recorded.
    bool SetInstallationDirectoryByDataBase(ComponentNode& node);
    // The manifest's default folder; throws Core::CoreException when its
    // variables cannot be resolved.
    void SetInstallationDirectoryByDefault(ComponentNode& node, bool appendInstanceId);
    // Throws Core::CoreException when "InstallDir" is not an absolute path.
    void ValidateInstallationDirectory(ComponentNode& node);

private:
    struct RecordedDirectory {
        QString path;
        QString lockingProduct;
    };
    // Directory id -> what the database records for it (nothing when not
    // recorded); each id is asked once per filter object.
    std::optional<RecordedDirectory> Recorded(const QString& directoryId);

    StowkeeperCommon::DB::CacheDatabase* database;
    MetaVariables::MetaVariablesManager* installerVariables;
    QHash<QString, std::optional<RecordedDirectory>> directoryCache;
};

} // namespace ZolvaInstaller::InstallClient
