#include "installclient/package/package.h"

#include "core/core_constants.h"
#include "datamodel/enum_texts.h"
#include "installclient/engine/ide_validation.h"
#include "metavariables/meta_variables_manager.h"

namespace ZolvaInstaller::InstallClient {

bool Package::SetEclipsePath(const QString& path, QString& error, bool setUserVisiblePath)
{
    if (path.isEmpty() || !ValidateEclipsePath(path, error)) {
        return false;
    }
    packageVariables->SetVariable(Core::eclipsePathVariableName, path);
    if (setUserVisiblePath) {
        packageVariables->SetVariable(Core::eclipseUserVisiblePathVariableName, path);
    }
    return true;
}

bool Package::SetXcodePath(const QString& path, QString& error)
{
    if (path.isEmpty()) {
        return false;
    }
    const QString version = ValidateXcode(path, ideIntegrationData.GetSupportedXcodeVersions(), error);
    if (version.isEmpty()) {
        return false;
    }
    ideIntegrationData.SetXcodePath(path);
    packageVariables->SetVariable(Core::xcodePathVariableName, path);
    packageVariables->SetVariable(Core::xcodeVersionVariableName, version);
    return true;
}

void Package::SetEclipseSelection(DataModel::EclipseSource source)
{
    ideIntegrationData.SetEclipseSelection(source);
    packageVariables->SetVariable(Core::eclipseUserSelectionVariableName, DataModel::EclipseSourceToString(source));
}

void Package::SetXcodeSelection(DataModel::XCodeSource source)
{
    ideIntegrationData.SetXcodeSelection(source);
    packageVariables->SetVariable(Core::xcodeUserSelectionVariableName, DataModel::XCodeSourceToString(source));
}

void Package::SetVisualStudioVersionSelected(const Core::Version& version, bool selected)
{
    ideIntegrationData.SetVisualStudioVersionSelectedState(version, selected);
    packageVariables->SetVariable(VisualStudioNeedIntegrationKey(version, false), selected ? "1" : "0");
}

void Package::SetVisualStudioBuildToolsVersionSelected(const Core::Version& version, bool selected)
{
    ideIntegrationData.SetVisualStudioBuildToolsVersionSelectedState(version, selected);
    packageVariables->SetVariable(VisualStudioNeedIntegrationKey(version, true), selected ? "1" : "0");
}

} // namespace ZolvaInstaller::InstallClient
