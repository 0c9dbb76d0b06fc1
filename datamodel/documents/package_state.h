#pragma once

#include "datamodel/datamodel_enums.h"
#include "datamodel/manifest.h"

#include <QString>

namespace ZolvaInstaller::DataModel {

// The state of one package of an installed product: the header names the
// package; whether it is installed, where and how large.
class PackageState : public Manifest {
public:
    void SetInstallationState(const InstallationState& state) { installationState = state; }
    void SetInstallationDirectory(const QString& directory) { installationDirectory = directory; }
    void SetInstallationSize(const qint64& size) { installationSize = size; }

    InstallationState GetInstallationState() const { return installationState; }
    QString GetInstallationDirectory() const { return installationDirectory; }
    qint64 GetInstallationSize() const { return installationSize; }

private:
    InstallationState installationState = InstallationState::notinstalled;
    QString installationDirectory;
    qint64 installationSize = 0;
};

} // namespace ZolvaInstaller::DataModel
