#pragma once

#include "datamodel/directories/role_dependent_data.h"
#include "datamodel/documents/stowkeeper_manifest.h"
#include "datamodel/indexed_list.h"
#include "datamodel/manifest_reference.h"
#include "datamodel/package/unified_package_manifest.h"

#include <QList>
#include <QString>

#include <memory>

namespace ZolvaInstaller::DataModel {

// The installer's description of itself: a unified package with its log
// folder prefix, whether it needs administrator rights, the manifests it
// includes, the back ends it can drive and its cache locations.
class InstallerManifest : public UnifiedPackageManifest {
public:
    ~InstallerManifest() override = default;

    void SetLogFolderPrefix(const QString& prefix) { logFolderPrefix = prefix; }
    void SetAdminRightsRequired(const bool& required) { adminRightsRequired = required; }
    // Both refuse a second entry with the same id and an equal version,
    // whatever its language; a repeat is logged as a warning.
    void PushBackInclude(std::shared_ptr<ManifestReference> reference);
    // Held through its Manifest part; readers cast entries back with
    // std::static_pointer_cast<StowkeeperManifest>.
    void PushBackPackage(std::shared_ptr<StowkeeperManifest> package);
    void SetDownloadCacheLocation(const RoleDependentData<QString>& location) { downloadCacheLocation = location; }
    void SetInstallerCacheLocation(const RoleDependentData<QString>& location) { installerCacheLocation = location; }

    QString GetLogFolderPrefix() const { return logFolderPrefix; }
    bool GetAdminRightsRequired() const { return adminRightsRequired; }
    QList<std::shared_ptr<ManifestReference>> GetIncludes() const { return includes.Items(); }
    QList<std::shared_ptr<Manifest>> GetPackages() const { return packages.Items(); }
    RoleDependentData<QString> GetDownloadCacheLocation() const { return downloadCacheLocation; }
    RoleDependentData<QString> GetInstallerCacheLocation() const { return installerCacheLocation; }

private:
    QString logFolderPrefix;
    bool adminRightsRequired = false;
    IndexedList<std::shared_ptr<ManifestReference>, ListKey::WithVersion<ListKey::Id>> includes;
    IndexedList<std::shared_ptr<Manifest>, ListKey::WithVersion<ListKey::Id>> packages;
    RoleDependentData<QString> downloadCacheLocation;
    RoleDependentData<QString> installerCacheLocation;
};

} // namespace ZolvaInstaller::DataModel
