/*
 * Fills the IDE lists without duplicates and keeps the Visual Studio table in step with the
 * disabled and incomplete lists. Order matters: once a version is disabled, later selections of it
 * are ignored, while an incomplete version returns to the table when its state is set again. Build
 * Tools versions have their own table, which neither list touches.
 */
#include "installclient/engine/ide_integration_data.h"

#include "core/core_constants.h"

namespace ZolvaInstaller::InstallClient {

namespace {

template <class T>
void AppendOnce(QList<T>& list, const T& value)
{
    if (!list.contains(value)) {
        list.append(value);
    }
}

} // namespace

void IDEIntegrationData::PushBackEclipseVersionRange(const Core::VersionRange& range)
{
    AppendOnce(supportedEclipseVersions, range);
}

void IDEIntegrationData::PushBackEclipseSupportedTarget(DataModel::EclipsePluginTarget target)
{
    AppendOnce(supportedEclipseTargets, target);
}

void IDEIntegrationData::PushBackXcodeVersionRange(const Core::VersionRange& range)
{
    AppendOnce(supportedXcodeVersions, range);
}

void IDEIntegrationData::SetVisualStudioVersionSelectedState(const Core::Version& version, bool selected)
{
    if (!disabledVisualStudioVersions.contains(version)) {
        visualStudioVersions.insert(version, selected);
    }
}

bool IDEIntegrationData::IsVisualStudioVersionSelected(const Core::Version& version) const
{
    // An unknown version reads as false, the same as a known one that is not selected.
    return visualStudioVersions.value(version, false);
}

void IDEIntegrationData::PushBackVisualStudioVersionIncomplete(const Core::Version& version)
{
    // A version set again after its first report stays in the table, even when it is reported
    // incomplete once more.
    if (!incompleteVisualStudioVersions.contains(version)) {
        incompleteVisualStudioVersions.append(version);
        visualStudioVersions.remove(version);
    }
}

void IDEIntegrationData::PushBackVisualStudioVersionDisabled(const Core::Version& version)
{
    if (!disabledVisualStudioVersions.contains(version)) {
        disabledVisualStudioVersions.append(version);
        visualStudioVersions.remove(version);
    }
}

void IDEIntegrationData::SetVisualStudioBuildToolsVersionSelectedState(const Core::Version& version, bool selected)
{
    buildToolsVersions.insert(version, selected);
}

bool IDEIntegrationData::IsVisualStudioBuildToolsVersionSelected(const Core::Version& version) const
{
    return buildToolsVersions.value(version, false);
}

QString VisualStudioNeedIntegrationKey(const Core::Version& version, bool buildTools)
{
    // The Build Tools suffix goes between the version and the closing suffix, so both kinds of key
    // start alike.
    return Core::visualStudioNeedIntegrationPrefix + Core::visualStudioPrefix + version.ToString() +
           (buildTools ? Core::visualStudioBuildToolsSuffix : QString()) + Core::visualStudioNeedIntegrationSuffix;
}

} // namespace ZolvaInstaller::InstallClient
