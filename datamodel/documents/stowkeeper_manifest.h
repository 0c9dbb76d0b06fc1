#pragma once

#include "datamodel/directories/role_dependent_data.h"
#include "datamodel/package/unified_package_manifest.h"

#include <QString>

namespace ZolvaInstaller::DataModel {

// The back end's description of itself: a unified package with its log
// folder prefix and where its cache database and unified-package cache live
// (path templates, per machine and per user).
class StowkeeperManifest : public UnifiedPackageManifest {
public:
    StowkeeperManifest() { SetType(ManifestType::stowkeeper); }
    ~StowkeeperManifest() override = default;

    void SetLogFolderPrefix(const QString& prefix) { logFolderPrefix = prefix; }
    void SetDatabaseLocation(const RoleDependentData<QString>& location) { databaseLocation = location; }
    void SetUnifiedPackagesCacheLocation(const RoleDependentData<QString>& location)
    {
        unifiedPackagesCacheLocation = location;
    }

    QString GetLogFolderPrefix() const { return logFolderPrefix; }
    RoleDependentData<QString> GetDatabaseLocation() const { return databaseLocation; }
    RoleDependentData<QString> GetUnifiedPackagesCacheLocation() const { return unifiedPackagesCacheLocation; }

private:
    QString logFolderPrefix;
    RoleDependentData<QString> databaseLocation;
    RoleDependentData<QString> unifiedPackagesCacheLocation;
};

} // namespace ZolvaInstaller::DataModel
