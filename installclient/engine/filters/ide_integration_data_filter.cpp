/*
 * Gathers from the component graph which IDEs and versions the components support, hands the
 * result to the package and then puts back earlier choices. Two free functions walk the graph: one
 * collects full data from concerned nodes, the other only finds out which types are possible. The
 * filter's Run uses the first, grades the Visual Studio versions by the package's variables,
 * stores the data and restores defaults or saved settings on the package afterwards. foundTypes,
 * filled by the walk, decides which versions are graded, while requestedTypes decides which
 * choices are restored.
 */
#include "installclient/engine/filters/ide_integration_data_filter.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/log/log.h"
#include "datamodel/documents/state_manifest.h"
#include "datamodel/enum_texts.h"
#include "installclient/engine/graph_visibility.h"
#include "installclient/engine/graph_walk.h"
#include "installclient/engine/i_ide_package.h"
#include "metavariables/meta_variables_manager.h"

#include <QSet>

namespace ZolvaInstaller::InstallClient {

namespace {

using Core::Log;
using DataModel::IDEType;

// Set, of a valid type and true.
bool IsTrue(MetaVariables::MetaVariablesManager* variables, const QString& name)
{
    // A missing manager counts as "not true", so callers may pass a null pointer on.
    if (!variables) {
        return false;
    }
    const QVariant value = variables->GetValue(name, false);
    return !value.isNull() && value.isValid() && value.toBool();
}

// The text of a set variable of a valid type; null when there is none.
QString TextOf(MetaVariables::MetaVariablesManager* variables, const QString& name)
{
    const QVariant value = variables ? variables->GetValue(name, false) : QVariant();
    // An unset variable and one set to empty text both look empty to a caller that tests
    // isEmpty(); HasSetValue tells the two apart.
    return value.isNull() || !value.isValid() ? QString() : value.toString();
}

bool HasSetValue(MetaVariables::MetaVariablesManager* variables, const QString& name)
{
    const QVariant value = variables ? variables->GetValue(name, false) : QVariant();
    return !value.isNull() && value.isValid();
}

void AddOnce(QList<IDEType>& types, IDEType type)
{
    // Many nodes can bring the same type, so the check keeps one entry per type, at the place of
    // its first discovery.
    if (!types.contains(type)) {
        types.append(type);
    }
}

bool IsSelectedEnabledParent(const ComponentEdge& edge)
{
    // Both conditions must hold for the same parent: a disabled selected parent beside an enabled
    // unselected one does not bring a hidden child along.
    return edge.node && !edge.node->IsDisabled() && edge.node->IsSelected();
}

// Selected, or hidden and brought along by a selected enabled parent.
bool IsConcerned(const ComponentNode& node)
{
    if (node.IsSelected()) {
        return true;
    }
    // A visible node that is not selected ends here as false, whatever its parents are.
    return !IsNodeVisible(&node) && std::any_of(node.parents.cbegin(), node.parents.cend(), IsSelectedEnabledParent);
}

void CollectEclipse(const DataModel::Eclipse& eclipse, ComponentNode* node, IDEIntegrationData& data)
{
    // The embedded path, the source and the node that brings them are set together. This runs for
    // each concerned node with such a path, so the setters can be called several times in one
    // walk.
    const QString embedded = eclipse.GetEmbeddedEclipsePath();
    if (!embedded.isEmpty()) {
        data.SetEmbeddedEclipsePath(embedded);
        data.SetEclipseSelection(DataModel::EclipseSource::embedded);
        data.SetEmbeddedEclipseComponent(node);
    }
    for (const Core::VersionRange& range : eclipse.GetSupportedVersions()) {
        data.PushBackEclipseVersionRange(range);
    }
    // Counts the targets gathered so far, those of earlier nodes included, and is evaluated again
    // before each package; once the count equals the size of the target map, the remaining
    // packages are skipped.
    const auto allTargetsKnown = [&data] {
        return data.GetSupportedEclipseTargets().size() == DataModel::eclipsePluginTargetMap.size();
    };
    for (const DataModel::EclipsePackage& package : eclipse.GetPackages()) {
        if (allTargetsKnown()) {
            break;
        }
        const QList<DataModel::EclipsePluginTarget> targets = package.GetSupportedTargets();
        // A package that names no targets is taken to support both custom and embedded Eclipse;
        // the loop below then has nothing to add.
        if (targets.isEmpty()) {
            data.PushBackEclipseSupportedTarget(DataModel::EclipsePluginTarget::custom);
            data.PushBackEclipseSupportedTarget(DataModel::EclipsePluginTarget::embedded);
        }
        for (const DataModel::EclipsePluginTarget target : targets) {
            data.PushBackEclipseSupportedTarget(target);
        }
    }
}

void Collect(ComponentNode* node, const QList<IDEType>& types, QList<IDEType>& found, IDEIntegrationData& data)
{
    const DataModel::UnifiedPackageManifest* manifest = node ? node->GetManifest() : nullptr;
    // The manifest test has to come first: a manifest that is not null proves that node is not
    // null, which the dereference for IsConcerned relies on.
    if (!manifest || !IsConcerned(*node)) {
        return;
    }
    const DataModel::IDEIntegration integration = manifest->GetIDEIntegration();
    const DataModel::VisualStudio visualStudio = integration.GetVSIDE();
    // Versions add up over the walk: each concerned node only switches its own versions on and
    // none is switched off here, so one node with 2019 and another with 2022 leave both selected.
    if (types.contains(IDEType::VisualStudio) && !visualStudio.GetSupportedVersions().isEmpty()) {
        AddOnce(found, IDEType::VisualStudio);
        for (const Core::Version& version : visualStudio.GetSupportedVersions()) {
            data.SetVisualStudioVersionSelectedState(version, true);
        }
    }
    if (types.contains(IDEType::VisualStudioBuildTools) && !visualStudio.GetSupportedBuildToolsVersions().isEmpty()) {
        AddOnce(found, IDEType::VisualStudioBuildTools);
        for (const Core::Version& version : visualStudio.GetSupportedBuildToolsVersions()) {
            data.SetVisualStudioBuildToolsVersionSelectedState(version, true);
        }
    }
    const DataModel::Eclipse eclipse = integration.GetEclipseIDE();
    // Packages or an embedded path are required; supported version ranges alone do not make
    // Eclipse a found type, and the ranges are then not collected.
    if (types.contains(IDEType::Eclipse) &&
        (!eclipse.GetPackages().isEmpty() || !eclipse.GetEmbeddedEclipsePath().isEmpty())) {
        AddOnce(found, IDEType::Eclipse);
        CollectEclipse(eclipse, node, data);
    }
    const QList<Core::VersionRange> xcodeRanges = integration.GetXcodeIDE().GetSupportedVersions();
    if (types.contains(IDEType::Xcode) && !xcodeRanges.isEmpty()) {
        AddOnce(found, IDEType::Xcode);
        for (const Core::VersionRange& range : xcodeRanges) {
            data.PushBackXcodeVersionRange(range);
        }
    }
}

// Whether the Build Tools of the version are installed, asking each
// version's variable once per walk (the first node that asks decides).
class BuildToolsLookup {
public:
    bool Installed(ComponentNode& node, const QString& text)
    {
        // For the text "2019" the supported name is "VS2019". A version outside the supported list
        // is never looked up and gives false, and a node without variables leaves the question
        // open for the next node.
        if (Core::vsBuildToolsVersionsSupported.contains(Core::visualStudioPrefix + text) && !lookedUp.contains(text) &&
            node.metaVariables) {
            if (IsTrue(node.metaVariables.get(), Core::visualStudioPrefix + text + Core::visualStudioBuildToolsSuffix +
                                                     Core::visualStudioVCInstalledSuffix)) {
                installed.insert(text);
            }
            // Recorded for a false answer too, so a later node whose variable is true cannot
            // change the result.
            lookedUp.insert(text);
        }
        return installed.contains(text);
    }

private:
    QSet<QString> lookedUp;
    QSet<QString> installed;
};

// The versions of `supported` (names like "VS2019") whose variable with
// `suffix` is true, without the prefix.
QStringList InstalledVersions(MetaVariables::MetaVariablesManager* variables, const QStringList& supported,
                              const QString& suffix)
{
    QStringList installed;
    for (const QString& name : supported) {
        if (IsTrue(variables, name + suffix)) {
            // "VS2019" becomes "2019", the form callers compare with Version::ToString(). The copy
            // is needed because remove() changes the string in place and name is const.
            installed.append(QString(name).remove(Core::visualStudioPrefix));
        }
    }
    return installed;
}

} // namespace

IDEIntegrationData GetIDEIntegrationData(ComponentGraph* graph, const QList<IDEType>& types, QList<IDEType>& foundTypes)
{
    // Cleared before the early return, so a graph without root leaves an empty list and not the
    // types of an earlier call.
    foundTypes.clear();
    IDEIntegrationData data;
    if (!graph || !graph->root) {
        return data;
    }
    // Needs a name: an unnamed temporary would be destroyed at the end of this statement, before
    // the walk starts, and not on leaving the function.
    const MarksReset marks(graph->pool);
    DFS(graph->root, [&](ComponentNode* node) { Collect(node, types, foundTypes, data); });
    return data;
}

QList<IDEType> SearchIDEsToIntegrate(ComponentGraph* graph, const QList<IDEType>& types)
{
    QList<IDEType> result;
    if (!graph || !graph->root) {
        return result;
    }
    // Lives outside the visitor so that the answers are shared by all nodes of this walk.
    BuildToolsLookup buildTools;
    // Since a type is added only while it is wanted, result holds no duplicates and its size can
    // be compared with that of types to tell when the search is over.
    const auto wanted = [&](IDEType type) { return types.contains(type) && !result.contains(type); };
    const auto visit = [&](ComponentNode* node) {
        const DataModel::UnifiedPackageManifest* manifest = node ? node->GetManifest() : nullptr;
        // An empty types list meets this condition at once (0 equals 0), so no node's integration
        // data is read.
        if (result.size() == types.size() || !manifest) {
            return;
        }
        const DataModel::IDEIntegration integration = manifest->GetIDEIntegration();
        if (wanted(IDEType::VisualStudio) && !integration.GetVSIDE().GetSupportedVersions().isEmpty()) {
            result.append(IDEType::VisualStudio);
        }
        if (wanted(IDEType::VisualStudioBuildTools)) {
            // Unlike the other types, Build Tools need more than a manifest entry: one of the
            // listed versions must also be installed. The break matters because wanted() was asked
            // before the loop, and a second installed version would add the type twice.
            for (const Core::Version& version : integration.GetVSIDE().GetSupportedBuildToolsVersions()) {
                if (buildTools.Installed(*node, version.ToString())) {
                    result.append(IDEType::VisualStudioBuildTools);
                    break;
                }
            }
        }
        if (wanted(IDEType::Eclipse) && !integration.GetEclipseIDE().GetPackages().isEmpty()) {
            result.append(IDEType::Eclipse);
        }
        if (wanted(IDEType::Xcode) && !integration.GetXcodeIDE().GetSupportedVersions().isEmpty()) {
            result.append(IDEType::Xcode);
        }
    };
    const MarksReset marks(graph->pool);
    // The second callable lets the walk end as soon as each requested type has been found.
    DFS(graph->root, visit, [&] { return result.size() == types.size(); });
    return result;
}

IDEIntegrationDataFilter::IDEIntegrationDataFilter(ComponentGraph* graph, Core::InstallMode mode,
                                                   IIDEPackage* package, const QList<IDEType>& types)
    : BaseFilter(graph), mode(mode), package(package), requestedTypes(types)
{
    stepName = "IDEIntegrationDataFilter";
}

void IDEIntegrationDataFilter::Execute()
{
    // Done ahead of the checks, so that GetFoundTypes() returns nothing from an earlier run when
    // this one stops early.
    foundTypes.clear();
    ComponentGraph* withRoot = GraphWithRoot();
    if (!package || !withRoot) {
        return;
    }
    // Only CoreException is caught; other exceptions pass to the caller. Nothing is rolled back,
    // so what the package received before the failure stays there.
    try {
        Run(*withRoot);
    } catch (const Core::CoreException& exception) {
        Log::LogError(
            QString("Exception occured during execution of IDEIntegrationDataFilter: '%1'").arg(exception.GetReason()));
    }
}

void IDEIntegrationDataFilter::Run(ComponentGraph& withRoot)
{
    IDEIntegrationData data = GetIDEIntegrationData(&withRoot, requestedTypes, foundTypes);
    // Works on the local data and therefore has to run before the data is stored in the package.
    MarkUnservedVisualStudioVersions(data);
    // Storing the data rewrites "EclipseSource", so the remembered Eclipse
    // default is read before.
    MetaVariables::MetaVariablesManager* variables = package->GetPackageVariables();
    const QString eclipseDefaultPath = TextOf(variables, Core::eclipseDefaultCustomPathVariableName);
    const QString eclipseDefaultSource = TextOf(variables, Core::eclipseUserSelectionVariableName);
    package->StoreIDEIntegrationData(data);
    // Install is the only mode that starts from remembered defaults; Download, like Modify, Repair
    // and Remove, goes through the saved settings.
    if (mode == Core::InstallMode::Install) {
        RestoreDefaults(eclipseDefaultPath, eclipseDefaultSource);
    } else {
        RestoreSettings();
    }
}

// Grades each available version by the package's variables. A Visual Studio version that counts as
// installed is left as it is, one with only the internal installed variable true becomes
// incomplete, and one with neither is disabled. Build Tools know just two outcomes, untouched or
// disabled. With 2017, 2019 and 2022 available, 2019 installed and 2022 true only internally, 2019
// stays, 2022 is incomplete and 2017 is disabled.
void IDEIntegrationDataFilter::MarkUnservedVisualStudioVersions(IDEIntegrationData& data) const
{
    MetaVariables::MetaVariablesManager* variables = package->GetPackageVariables();
    // Tests the found types and not the requested ones: a requested type that no concerned node
    // brought has no versions to grade.
    if (foundTypes.contains(IDEType::VisualStudio)) {
        const QStringList installed =
            InstalledVersions(variables, Core::visualStudioVersionsSupported, Core::visualStudioInstalledSuffix);
        for (const Core::Version& version : data.GetAvailableVisualStudioVersions()) {
            const QString text = version.ToString();
            if (installed.contains(text)) {
                continue;
            }
            if (IsTrue(variables, Core::visualStudioPrefix + text + Core::visualStudioInstalledInternalSuffix)) {
                data.PushBackVisualStudioVersionIncomplete(version);
            } else {
                data.PushBackVisualStudioVersionDisabled(version);
            }
        }
    }
    if (foundTypes.contains(IDEType::VisualStudioBuildTools)) {
        // The joined suffix names the same variable that BuildToolsLookup asks for, here read from
        // the package's variables instead of a node's.
        const QStringList installed =
            InstalledVersions(variables, Core::vsBuildToolsVersionsSupported,
                              Core::visualStudioBuildToolsSuffix + Core::visualStudioVCInstalledSuffix);
        for (const Core::Version& version : data.GetAvailableVisualStudioBuildToolsVersions()) {
            if (!installed.contains(version.ToString())) {
                data.DisableVisualStudioBuildToolsVersion(version);
            }
        }
    }
}

void IDEIntegrationDataFilter::RestoreDefaults(const QString& eclipsePath, const QString& eclipseSource) const
{
    MetaVariables::MetaVariablesManager* variables = package->GetPackageVariables();
    QString error;
    // Path and source are restored only as a pair; if either is empty, the package keeps what the
    // store gave it.
    if (Requested(IDEType::Eclipse) && !eclipsePath.isEmpty() && !eclipseSource.isEmpty()) {
        // The path is passed on for other sources as well; the flag only tells the package whether
        // the remembered source was custom.
        const bool custom = DataModel::StringToEclipseSource(eclipseSource) == DataModel::EclipseSource::custom;
        if (!package->SetEclipsePath(eclipsePath, error, custom)) {
            Log::LogWarning(
                QString("Failed to set EclipsePath from cached products: %1 is not a valid path (reason: %2).")
                    .arg(eclipsePath, error));
        }
    }
    // The default applies only when the variable exists and is empty. An unset variable is left
    // alone, and so is a path that is already filled in.
    if (Requested(IDEType::Xcode) && HasSetValue(variables, Core::xcodePathVariableName) &&
        TextOf(variables, Core::xcodePathVariableName).isEmpty()) {
        if (!package->SetXcodePath(Core::xcodeDefaultPath, error)) {
            Log::LogWarning(
                QString("Default XcodePath %1 is not a valid path (reason: %2).").arg(Core::xcodeDefaultPath, error));
        }
    }
}

void IDEIntegrationDataFilter::RestoreSettings() const
{
    const DataModel::StateManifest* state = package->GetStateManifest();
    // Without a state manifest there is nothing to restore, and the versions selected by the
    // stored data stay selected.
    if (!state) {
        return;
    }
    const QHash<QString, QString> settings = state->GetSettings();
    QString error;
    // Both keys must be present; a state with only one of them leaves the Eclipse choice
    // untouched.
    if (Requested(IDEType::Eclipse) && settings.contains(Core::eclipsePathVariableName) &&
        settings.contains(Core::eclipseUserSelectionVariableName)) {
        const QString path = settings.value(Core::eclipsePathVariableName);
        DataModel::EclipseSource source =
            DataModel::StringToEclipseSource(settings.value(Core::eclipseUserSelectionVariableName));
        // The path is tried for a custom source only, as the && stops before SetEclipsePath
        // otherwise. A custom source with a rejected path and an embedded source without an
        // available Eclipse both end as none; other sources go through unchanged.
        if (source == DataModel::EclipseSource::custom && !package->SetEclipsePath(path, error, true)) {
            Log::LogWarning(
                QString("EclipsePath %1 is not a valid path (reason: %2). EclipseSource will be set to None")
                    .arg(path, error));
            source = DataModel::EclipseSource::none;
        } else if (source == DataModel::EclipseSource::embedded && !package->IsEmbeddedEclipseAvailable()) {
            Log::LogWarning(QString("Embedded eclipse is not installed in the package or will be removed. "
                                    "EclipseSource will be set to None"));
            source = DataModel::EclipseSource::none;
        }
        package->SetEclipseSelection(source);
    }
    if (Requested(IDEType::Xcode) && settings.contains(Core::xcodePathVariableName) &&
        settings.contains(Core::xcodeUserSelectionVariableName)) {
        const QString path = settings.value(Core::xcodePathVariableName);
        DataModel::XCodeSource source =
            DataModel::StringToXCodeSource(settings.value(Core::xcodeUserSelectionVariableName));
        // Unlike Eclipse, the path is set whatever the saved source is, and a rejected path turns
        // any source into none.
        if (!package->SetXcodePath(path, error)) {
            Log::LogWarning(QString("XcodePath %1 is not a valid path (reason: %2). XcodeSource will be set to None")
                                .arg(path, error));
            source = DataModel::XCodeSource::none;
        }
        package->SetXcodeSelection(source);
    }
    // Can only deselect. A version stays selected if its saved value is exactly "1"; a missing key
    // yields an empty string and so counts as not needed, which covers versions the saved settings
    // do not mention.
    const auto keepOnlyNeeded = [&](const QList<Core::Version>& versions, bool buildTools, auto deselect) {
        for (const Core::Version& version : versions) {
            if (settings.value(VisualStudioNeedIntegrationKey(version, buildTools)) != "1") {
                deselect(version);
            }
        }
    };
    // The flag and the lambda must agree on the kind: false builds the Visual Studio key and goes
    // with the Visual Studio setter, true belongs to the Build Tools pair below.
    if (Requested(IDEType::VisualStudio)) {
        keepOnlyNeeded(package->GetAvailableVisualStudioVersions(), false,
                       [&](const Core::Version& v) { package->SetVisualStudioVersionSelected(v, false); });
    }
    if (Requested(IDEType::VisualStudioBuildTools)) {
        keepOnlyNeeded(package->GetAvailableVisualStudioBuildToolsVersions(), true,
                       [&](const Core::Version& v) { package->SetVisualStudioBuildToolsVersionSelected(v, false); });
    }
}

} // namespace ZolvaInstaller::InstallClient
