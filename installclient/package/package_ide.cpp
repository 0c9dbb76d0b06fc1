/*
 * Keeps the IDE choices of an installation in two places, the ideIntegrationData object and the
 * package's variables, and reads them back from the variables. StoreIDEIntegrationData publishes a
 * whole set of choices, while the setters change a single one and need packageVariables to exist.
 * The getters look at the variables alone and accept that there are none, so a choice counts for
 * them only once it is published there. A Visual Studio flag carries two facts: having a value
 * means the version is available, and the value "1" means it is selected.
 */
#include "installclient/package/package.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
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

// The flag of a known entry such as "VS2019": NEED_VS2019[_BuildTools]_INTEGRATION.
QString FlagName(const QString& entry, bool buildTools)
{
    return Core::visualStudioNeedIntegrationPrefix + entry +
           (buildTools ? Core::visualStudioBuildToolsSuffix : QString()) + Core::visualStudioNeedIntegrationSuffix;
}

// Rewrites the flags of one Visual Studio kind: every known one unset, then
// "1" or "0" for each available version.
template <class IsSelected>
void PublishFlags(MetaVariables::MetaVariablesManager& variables, const QStringList& known,
                  const QList<Core::Version>& available, bool buildTools, IsSelected isSelected)
{
    // Without this pass a version that was available at an earlier call but is gone now would keep
    // its flag, and FlaggedVersions would still list it.
    for (const QString& entry : known) {
        variables.UnsetVariable(FlagName(entry, buildTools));
    }
    // An available version that is not selected gets "0" rather than no flag. With 2019 and 2022
    // available and only 2022 selected, FlaggedVersions returns both and IsFlagSet is true for
    // 2022 alone. The keys written here must equal those FlagName builds, since the flags are
    // unset and looked up under the latter.
    for (const Core::Version& version : available) {
        SetChoice(variables, VisualStudioNeedIntegrationKey(version, buildTools), isSelected(version) ? "1" : "0");
    }
}

// The value of a choice as text; null when the variable has none.
QString ChoiceText(MetaVariables::MetaVariablesManager* variables, const QString& name)
{
    // A null manager reads like a variable without a value, so the getters can pass
    // packageVariables.get() unchecked.
    const QVariant value = variables ? variables->GetValue(name, false) : QVariant();
    return value.isNull() || !value.isValid() ? QString() : value.toString();
}

bool IsFlagSet(MetaVariables::MetaVariablesManager* variables, const QString& name)
{
    // An absent flag and "0" both read as not selected.
    return ChoiceText(variables, name) == "1";
}

// The entries of `known` ("VS2019", ...) whose flag has a value, as versions.
QList<Core::Version> FlaggedVersions(MetaVariables::MetaVariablesManager* variables, const QStringList& known,
                                     bool buildTools)
{
    QList<Core::Version> versions;
    if (!variables) {
        return versions;
    }
    for (const QString& entry : known) {
        const QVariant value = variables->GetValue(FlagName(entry, buildTools), false);
        // Only the presence of a value counts here; "0" marks an available version just as "1"
        // does.
        if (!value.isNull() && value.isValid()) {
            // remove() changes the string in place, hence the copy of the entry.
            versions.append(Core::Version(QString(entry).remove(Core::visualStudioPrefix)));
        }
    }
    return versions;
}

} // namespace

void Package::StoreIDEIntegrationData(const IDEIntegrationData& data)
{
    // Stored before the check for variables, so the data is kept even when there is nowhere to
    // publish it.
    ideIntegrationData = data;
    if (!packageVariables) {
        return;
    }
    MetaVariables::MetaVariablesManager& variables = *packageVariables;
    // This path may still contain variable names; ResolveEmbeddedEclipsePath later overwrites it
    // with the resolved one.
    SetChoice(variables, Core::eclipsePathVariableName, data.GetEmbeddedEclipsePath());
    // The path stored above was not typed by the user, so one typed earlier must not stay beside
    // it for GetEclipsePath(true) to return.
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
    // An empty path skips validation and clears the choice. A refused path returns before anything
    // is written, so the previous choice stands.
    if (!path.isEmpty() && !ValidateEclipsePath(path, error)) {
        return false;
    }
    SetChoice(*packageVariables, Core::eclipsePathVariableName, path);
    if (setUserVisiblePath) {
        // Bypasses SetChoice, as the typed path is the one kept out of the state manifest. When
        // the caller does not ask for this, a path typed earlier stays.
        packageVariables->SetVariable(Core::eclipseUserVisiblePathVariableName, path);
    }
    return true;
}

bool Package::SetXcodePath(const QString& path, QString& error)
{
    QString version;
    if (!path.isEmpty()) {
        version = ValidateXcode(path, ideIntegrationData.GetSupportedXcodeVersions(), error);
        // An empty version is how ValidateXcode reports a refusal; the data object and both
        // variables are then left as they were.
        if (version.isEmpty()) {
            return false;
        }
    }
    ideIntegrationData.SetXcodePath(path);
    SetChoice(*packageVariables, Core::xcodePathVariableName, path);
    // For an empty path the version is empty too, so clearing the path leaves no version of the
    // former Xcode behind.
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
    // Deselecting writes "0" instead of unsetting the flag, which keeps the version in
    // GetAvailableVisualStudioVersions.
    SetChoice(*packageVariables, VisualStudioNeedIntegrationKey(version, false), selected ? "1" : "0");
}

void Package::SetVisualStudioBuildToolsVersionSelected(const Core::Version& version, bool selected)
{
    ideIntegrationData.SetVisualStudioBuildToolsVersionSelectedState(version, selected);
    SetChoice(*packageVariables, VisualStudioNeedIntegrationKey(version, true), selected ? "1" : "0");
}

void Package::ResolveEmbeddedEclipsePath()
{
    ComponentNode* component = ideIntegrationData.GetEmbeddedEclipseComponent();
    // Only the embedded Eclipse has a path that depends on a component; for another source the
    // stored path is the user's and must not be overwritten.
    if (GetEclipseSource() != DataModel::EclipseSource::embedded || !component || !component->metaVariables) {
        return;
    }
    bool resolved = false;
    QString path;
    try {
        // The names are resolved with the component's own variables, but the result goes into the
        // package's.
        path = component->metaVariables->ResolveAllNames(ideIntegrationData.GetEmbeddedEclipsePath(), resolved);
    } catch (const Core::CoreException&) {
        // A searcher that fails is a name that does not resolve.
        resolved = false;
    }
    // If a name stays unresolved, the path stored before is kept rather than replaced by a partial
    // one.
    if (resolved) {
        SetChoice(*packageVariables, Core::eclipsePathVariableName, path);
    }
}

DataModel::EclipseSource Package::GetEclipseSource() const
{
    return DataModel::StringToEclipseSource(ChoiceText(packageVariables.get(), Core::eclipseUserSelectionVariableName));
}

QString Package::GetEclipsePath(bool userVisible) const
{
    return ChoiceText(packageVariables.get(),
                      userVisible ? Core::eclipseUserVisiblePathVariableName : Core::eclipsePathVariableName);
}

QString Package::GetXcodePath() const
{
    return ChoiceText(packageVariables.get(), Core::xcodePathVariableName);
}

DataModel::XCodeSource Package::GetXcodeSource() const
{
    return DataModel::StringToXCodeSource(ChoiceText(packageVariables.get(), Core::xcodeUserSelectionVariableName));
}

bool Package::IsVisualStudioVersionSelected(const Core::Version& version) const
{
    return IsFlagSet(packageVariables.get(), VisualStudioNeedIntegrationKey(version, false));
}

bool Package::IsVisualStudioBuildToolsVersionSelected(const Core::Version& version) const
{
    return IsFlagSet(packageVariables.get(), VisualStudioNeedIntegrationKey(version, true));
}

QList<Core::Version> Package::GetAvailableVisualStudioVersions() const
{
    // Derived from the flags and not from ideIntegrationData, so the list follows what the
    // variables hold.
    return FlaggedVersions(packageVariables.get(), Core::visualStudioVersionsSupported, false);
}

QList<Core::Version> Package::GetAvailableVisualStudioBuildToolsVersions() const
{
    return FlaggedVersions(packageVariables.get(), Core::vsBuildToolsVersionsSupported, true);
}

} // namespace ZolvaInstaller::InstallClient
