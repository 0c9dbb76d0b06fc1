#pragma once

#include "core/version.h"
#include "datamodel/datamodel_enums.h"

#include <QList>
#include <QString>

namespace ZolvaInstaller::DataModel {
class StateManifest;
}

namespace ZolvaInstaller::MetaVariables {
class MetaVariablesManager;
}

namespace ZolvaInstaller::InstallClient {

class IDEIntegrationData;


// What the IDE integration of a product uses of its package: the computed
// IDE data, the user's IDE choices kept as package variables, and the
// settings of the installed product.
class IIDEPackage {
public:
    virtual ~IIDEPackage() = default;

    virtual MetaVariables::MetaVariablesManager* GetPackageVariables() const = 0;
    // Null when no product is installed.
    virtual DataModel::StateManifest* GetStateManifest() const = 0;

    // Keeps a copy of `data`, replacing the one kept before.
    virtual void StoreIDEIntegrationData(const IDEIntegrationData& data) = 0;
    virtual const IDEIntegrationData& GetIDEIntegrationData() const = 0;

    // Whether the stored data has an embedded Eclipse; the Visual Studio
    // (Build Tools) versions whose need-integration variable has a value, in
    // the order of the supported lists (none without package variables).
    virtual bool IsEmbeddedEclipseAvailable() const = 0;
    virtual QList<Core::Version> GetAvailableVisualStudioVersions() const = 0;
    virtual QList<Core::Version> GetAvailableVisualStudioBuildToolsVersions() const = 0;

    // Validate a non-empty path and store it; false with the reason in
    // `error` when the path is refused (nothing is stored then).
    virtual bool SetEclipsePath(const QString& path, QString& error, bool setUserVisiblePath) = 0;
    virtual bool SetXcodePath(const QString& path, QString& error) = 0;
    virtual void SetEclipseSelection(DataModel::EclipseSource source) = 0;
    virtual void SetXcodeSelection(DataModel::XCodeSource source) = 0;
    virtual void SetVisualStudioVersionSelected(const Core::Version& version, bool selected) = 0;
    virtual void SetVisualStudioBuildToolsVersionSelected(const Core::Version& version, bool selected) = 0;
};

} // namespace ZolvaInstaller::InstallClient
