#pragma once

#include "core/core_enums.h"

#include <QString>

namespace ZolvaInstaller::DataModel {
class PackageManifest;
}

namespace ZolvaInstaller::InstallClient {
struct ComponentGraph;
}

namespace ZolvaInstaller::InstallClient::InstallerState {

// What the strategies use of the package of the active product.
class IStrategyPackage {
public:
    virtual ~IStrategyPackage() = default;

    virtual const DataModel::PackageManifest* GetManifest() const = 0;
    virtual QString GetObjectId() const = 0;
    // Copies the package's manifests into its folder below `location`;
    // throws Core::CoreException when it cannot.
    virtual void CacheTo(const QString& location) = 0;
    virtual void SetUserLogFileLocation(const QString& path) = 0;
    // Writes the package's state manifest, as the graph has it now, into
    // its folder below the installer cache `root`; Success or Error.
    virtual Core::ReturnCode UpdateStateManifest(const QString& root) const = 0;
    // Copies the package's manifests and signatures into `location`.
    virtual void CopyDataModel(const QString& location) = 0;
    // Writes the download configuration manifest of the graph's selection;
    // Success or Error.
    virtual Core::ReturnCode WriteDownloadConfigurationManifest(const QString& path, ComponentGraph* graph) const = 0;
};

} // namespace ZolvaInstaller::InstallClient::InstallerState
