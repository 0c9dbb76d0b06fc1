/*
 * Fills the table of extra properties for a back-end run from a component node: the manifest
 * decides which ones apply, the node's variables supply the values. Both actions empty the table,
 * stop if the node cannot deliver both sources, add their IDE properties and finish with the
 * registration and cache values they share. They differ in the IDE part: installs also heed what
 * the user selected, removals do not.
 */
#include "installclient/operations/pre_operation_actions.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/log/log.h"
#include "datamodel/enum_texts.h"
#include "datamodel/package/unified_package_manifest.h"
#include "installclient/engine/graph_node.h"
#include "installclient/engine/component_data.h"
#include "metavariables/meta_variables_manager.h"

namespace ZolvaInstaller::InstallClient::Operations {

using Core::Log;
using MetaVariables::MetaVariablesManager;

namespace {

// The node's variables and manifest, or nulls when either cannot be had.
struct NodeSources {
    // Both pointers are borrowed from the node, which must outlive this struct.
    MetaVariablesManager* variables = nullptr;
    DataModel::UnifiedPackageManifest* manifest = nullptr;
    bool IsComplete() const { return variables && manifest; }
};

NodeSources SourcesOf(ComponentNode* node)
{
    NodeSources sources;
    if (!node || !node->metaVariables) {
        return sources;
    }
    // The variables are filled in only after this call, so an exception leaves both pointers null.
    try {
        sources.manifest = node->GetManifest();
    } catch (const Core::CoreException& exception) {
        Log::LogWarning(QString("<PreOperationAction> No back-end properties: %1").arg(exception.GetReason()));
        return sources;
    }
    sources.variables = node->metaVariables.get();
    return sources;
}

QString ValueOf(MetaVariablesManager& variables, const QString& name)
{
    return variables.GetValue(name, false).toString();
}

// Adds the property even when its value is empty, and replaces one already there under the same
// name.
void AddValueOf(MetaVariablesManager& variables, const QString& name, QHash<QString, QString>& properties)
{
    properties.insert(name, ValueOf(variables, name));
}

// Each "NEED_<version><suffix>_INTEGRATION" variable of the supported
// versions whose value is exactly "1".
void AddNeededIntegrations(MetaVariablesManager& variables, const QStringList& versions, const QString& suffix,
                           QHash<QString, QString>& properties)
{
    for (const QString& version : versions) {
        // A version "2019" with no suffix gives "NEED_2019_INTEGRATION".
        const QString name = Core::visualStudioNeedIntegrationPrefix + version + suffix +
                             Core::visualStudioNeedIntegrationSuffix;
        // Any other text, "true" or "01" for example, leaves the property out altogether; it is
        // not passed as "0".
        if (ValueOf(variables, name) == QLatin1String("1")) {
            properties.insert(name, QStringLiteral("1"));
        }
    }
}

// What installs and removals both pass: the add/remove-programs size and
// installer path for a component that registers there, and always the
// installer cache root.
void AddRegistrationAndCache(const NodeSources& sources, QHash<QString, QString>& properties)
{
    if (!sources.manifest->GetARP().GetId().isEmpty()) {
        AddValueOf(*sources.variables, Core::arpSizeVariableName, properties);
        AddValueOf(*sources.variables, Core::installerFilePathVariableName, properties);
    }
    AddValueOf(*sources.variables, Core::installerCacheRootPath, properties);
}

} // namespace

void PreInstallAction::RetreiveProperties(QHash<QString, QString>& properties)
{
    properties.clear();
    const NodeSources sources = SourcesOf(node);
    if (!sources.IsComplete()) {
        return;
    }
    MetaVariablesManager& variables = *sources.variables;
    const DataModel::IDEIntegration ide = sources.manifest->GetIDEIntegration();
    // The manifest's versions only decide whether to look at all. The loop then runs over the
    // installer's own list of supported versions, so what is passed depends on the variables
    // alone.
    if (!ide.GetVSIDE().GetSupportedVersions().isEmpty()) {
        AddNeededIntegrations(variables, Core::visualStudioVersionsSupported, QString(), properties);
    }
    if (!ide.GetVSIDE().GetSupportedBuildToolsVersions().isEmpty()) {
        AddNeededIntegrations(variables, Core::vsBuildToolsVersionsSupported, Core::visualStudioBuildToolsSuffix,
                              properties);
    }
    // The selection is kept as text and compared as an enum value. Eclipse needs any choice but
    // none, while Xcode below needs exactly custom.
    if (!ide.GetEclipseIDE().GetPackages().isEmpty() &&
        DataModel::StringToEclipseSource(ValueOf(variables, Core::eclipseUserSelectionVariableName)) !=
            DataModel::EclipseSource::none) {
        AddValueOf(variables, Core::eclipsePathVariableName, properties);
    }
    if (!ide.GetXcodeIDE().GetSupportedVersions().isEmpty() &&
        DataModel::StringToXCodeSource(ValueOf(variables, Core::xcodeUserSelectionVariableName)) ==
            DataModel::XCodeSource::custom) {
        AddValueOf(variables, Core::xcodeVersionVariableName, properties);
    }
    AddRegistrationAndCache(sources, properties);
}

void PreRemoveAction::RetreiveProperties(QHash<QString, QString>& properties)
{
    properties.clear();
    const NodeSources sources = SourcesOf(node);
    if (!sources.IsComplete()) {
        return;
    }
    // The user's selection is not read here, so the path or version goes along even when it is
    // empty or nothing was selected.
    const DataModel::IDEIntegration ide = sources.manifest->GetIDEIntegration();
    if (!ide.GetEclipseIDE().GetPackages().isEmpty()) {
        AddValueOf(*sources.variables, Core::eclipsePathVariableName, properties);
    }
    if (!ide.GetXcodeIDE().GetSupportedVersions().isEmpty()) {
        AddValueOf(*sources.variables, Core::xcodeVersionVariableName, properties);
    }
    AddRegistrationAndCache(sources, properties);
}

} // namespace ZolvaInstaller::InstallClient::Operations
