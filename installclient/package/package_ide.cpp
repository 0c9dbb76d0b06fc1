#include "installclient/package/package.h"

#include "core/core_constants.h"
#include "datamodel/enum_texts.h"
#include "installclient/engine/ide_validation.h"
#include "metavariables/meta_variables_manager.h"

namespace ZolvaInstaller::InstallClient {

namespace {

// The IDE choices go into the state manifest, all but the path as the user
// typed it.
void SetChoice(MetaVariables::MetaVariablesManager& variables, const QString& name, const QVariant& value)
{
    variables.SetVariable(name, value, {}, false, true);
}

// Rewrites the flags of one Visual Studio kind: every known one unset, then
// "1" or "0" for each available version.
template <class IsSelected>
void PublishFlags(MetaVariables::MetaVariablesManager& variables, const QStringList& known,
                  const QList<Core::Version>& available, bool buildTools, IsSelected isSelected)
{
    const QString suffix = buildTools ? Core::visualStudioBuildToolsSuffix : QString();
    for (const QString& entry : known) {
        variables.UnsetVariable(Core::visualStudioNeedIntegrationPrefix + entry + suffix +
                                Core::visualStudioNeedIntegrationSuffix);
    }
    for (const Core::Version& version : available) {
        SetChoice(variables, VisualStudioNeedIntegrationKey(version, buildTools), isSelected(version) ? "1" : "0");
    }
}

} // namespace

void Package::StoreIDEIntegrationData(const IDEIntegrationData& data)
{
    ideIntegrationData = data;
    if (!packageVariables) {
        return;
    }
    MetaVariables::MetaVariablesManager& variables = *packageVariables;
    SetChoice(variables, Core::eclipsePathVariableName, data.GetEmbeddedEclipsePath());
    variables.UnsetVariable(Core::eclipseUserVisiblePathVariableName);
    SetChoice(variables, Core::eclipseUserSelectionVariableName,
              DataModel::EclipseSourceToString(data.GetEclipseSelection()));
    SetChoice(variables, Core::xcodePathVariableName, data.GetXcodePath());
    SetChoice(variables, Core::xcodeUserSelectionVariableName,
              DataModel::XCodeSourceToString(data.GetXcodeSelection()));
    PublishFlags(variables, Core::visualStudioVersionsSupported, data.GetAvailableVisualStudioVersions(), false,
                 [&data](const Core::Version& v) { return data.IsVisualStudioVersionSelected(v); });
    PublishFlags(variables, Core::vsBuildToolsVersionsSupported, data.GetAvailableVisualStudioBuildToolsVersions(),
                 true, [&data](const Core::Version& v) { return data.IsVisualStudioBuildToolsVersionSelected(v); });
}

bool Package::SetEclipsePath(const QString& path, QString& error, bool setUserVisiblePath)
{
    if (!path.isEmpty() && !ValidateEclipsePath(path, error)) {
        return false;
    }
    SetChoice(*packageVariables, Core::eclipsePathVariableName, path);
    if (setUserVisiblePath) {
        packageVariables->SetVariable(Core::eclipseUserVisiblePathVariableName, path);
    }
    return true;
}

bool Package::SetXcodePath(const QString& path, QString& error)
{
    QString version;
    if (!path.isEmpty()) {
        version = ValidateXcode(path, ideIntegrationData.GetSupportedXcodeVersions(), error);
        if (version.isEmpty()) {
            return false;
        }
    }
    ideIntegrationData.SetXcodePath(path);
    SetChoice(*packageVariables, Core::xcodePathVariableName, path);
    SetChoice(*packageVariables, Core::xcodeVersionVariableName, version);
    return true;
}

void Package::SetEclipseSelection(DataModel::EclipseSource source)
{
    ideIntegrationData.SetEclipseSelection(source);
    SetChoice(*packageVariables, Core::eclipseUserSelectionVariableName, DataModel::EclipseSourceToString(source));
}

void Package::SetXcodeSelection(DataModel::XCodeSource source)
{
    ideIntegrationData.SetXcodeSelection(source);
    SetChoice(*packageVariables, Core::xcodeUserSelectionVariableName, DataModel::XCodeSourceToString(source));
}

void Package::SetVisualStudioVersionSelected(const Core::Version& version, bool selected)
{
    ideIntegrationData.SetVisualStudioVersionSelectedState(version, selected);
    SetChoice(*packageVariables, VisualStudioNeedIntegrationKey(version, false), selected ? "1" : "0");
}

void Package::SetVisualStudioBuildToolsVersionSelected(const Core::Version& version, bool selected)
{
    ideIntegrationData.SetVisualStudioBuildToolsVersionSelectedState(version, selected);
    SetChoice(*packageVariables, VisualStudioNeedIntegrationKey(version, true), selected ? "1" : "0");
}

} // namespace ZolvaInstaller::InstallClient
