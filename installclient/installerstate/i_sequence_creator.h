#pragma once

#include "datamodel/payload/check_sum.h"

#include <QList>
#include <QString>

namespace ZolvaInstaller::DataModel {
class PackageManifest;
}

namespace ZolvaInstaller::InstallClient::InstallerState {

// The settings of the builder of a run's operation sequences that a strategy
// forwards as they are set. The builders of the sequences themselves come
// with the operations.
class ISequenceCreator {
public:
    virtual ~ISequenceCreator() = default;

    virtual void SetCacheLocations(const QString& installerCache, const QString& downloadCache) = 0;
    virtual void SetInstanceId(const QString& id) = 0;
    virtual void SetInstallerId(const QString& id) = 0;
    virtual void SetPackageManifest(const DataModel::PackageManifest* manifest) = 0;
    virtual void SetIgnoreErrors(bool ignore) = 0;
    virtual void SetStowkeeperLocation(const QString& path) = 0;
    virtual void SetStowkeeperCheckSums(const QList<DataModel::CheckSum>& checkSums) = 0;
    virtual void SetLogDir(const QString& folder) = 0;
};

} // namespace ZolvaInstaller::InstallClient::InstallerState
