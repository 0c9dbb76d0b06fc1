#pragma once

#include "core/version.h"
#include "core/version_range.h"
#include "datamodel/datamodel_enums.h"
#include "installclient/engine/component_graph.h"

#include <QHash>
#include <QList>
#include <QString>

namespace ZolvaInstaller::InstallClient {

// What a product can integrate into which IDE and what the user chose: the
// Eclipse and Xcode choices with the versions the components support, and
// the Visual Studio (and Build Tools) versions with their selected flags. A
// Visual Studio version listed as disabled or incomplete is not in the table
// at that moment, and a disabled one can never be put back. Lists drop
// duplicates silently. A plain value: copyable, no locks.
class IDEIntegrationData {
public:
    void SetEmbeddedEclipsePath(const QString& path) { embeddedEclipsePath = path; }
    QString GetEmbeddedEclipsePath() const { return embeddedEclipsePath; }
    bool IsEmbeddedEclipseAvailable() const { return !embeddedEclipsePath.isEmpty(); }
    void SetEclipseSelection(DataModel::EclipseSource source) { eclipseSelection = source; }
    DataModel::EclipseSource GetEclipseSelection() const { return eclipseSelection; }
    // Not owned; valid while the product's graph exists.
    void SetEmbeddedEclipseComponent(ComponentNode* node) { embeddedEclipseComponent = node; }
    ComponentNode* GetEmbeddedEclipseComponent() const { return embeddedEclipseComponent; }
    void PushBackEclipseVersionRange(const Core::VersionRange& range);
    QList<Core::VersionRange> GetSupportedEclipseVersions() const { return supportedEclipseVersions; }
    void PushBackEclipseSupportedTarget(DataModel::EclipsePluginTarget target);
    QList<DataModel::EclipsePluginTarget> GetSupportedEclipseTargets() const { return supportedEclipseTargets; }
    void SetXcodePath(const QString& path) { xcodePath = path; }
    QString GetXcodePath() const { return xcodePath; }
    void SetXcodeSelection(DataModel::XCodeSource source) { xcodeSelection = source; }
    DataModel::XCodeSource GetXcodeSelection() const { return xcodeSelection; }
    void PushBackXcodeVersionRange(const Core::VersionRange& range);
    QList<Core::VersionRange> GetSupportedXcodeVersions() const { return supportedXcodeVersions; }

    // Nothing for a disabled version; otherwise sets (or adds) its flag.
    void SetVisualStudioVersionSelectedState(const Core::Version& version, bool selected);
    bool IsVisualStudioVersionSelected(const Core::Version& version) const;
    QList<Core::Version> GetAvailableVisualStudioVersions() const { return visualStudioVersions.keys(); }
    // The first time: listed, and taken out of the table.
    void PushBackVisualStudioVersionIncomplete(const Core::Version& version);
    void PushBackVisualStudioVersionDisabled(const Core::Version& version);
    QList<Core::Version> GetIncompleteVisualStudioVersions() const { return incompleteVisualStudioVersions; }
    QList<Core::Version> GetDisabledVisualStudioVersions() const { return disabledVisualStudioVersions; }
    void SetVisualStudioBuildToolsVersionSelectedState(const Core::Version& version, bool selected);
    bool IsVisualStudioBuildToolsVersionSelected(const Core::Version& version) const;
    QList<Core::Version> GetAvailableVisualStudioBuildToolsVersions() const { return buildToolsVersions.keys(); }
    void DisableVisualStudioBuildToolsVersion(const Core::Version& version) { buildToolsVersions.remove(version); }

private:
    QList<Core::Version> disabledVisualStudioVersions;
    QList<Core::Version> incompleteVisualStudioVersions;
    QHash<Core::Version, bool> visualStudioVersions;
    QHash<Core::Version, bool> buildToolsVersions;
    DataModel::EclipseSource eclipseSelection = DataModel::EclipseSource::none;
    QString embeddedEclipsePath;
    ComponentNode* embeddedEclipseComponent = nullptr;
    QList<Core::VersionRange> supportedEclipseVersions;
    QList<DataModel::EclipsePluginTarget> supportedEclipseTargets;
    DataModel::XCodeSource xcodeSelection = DataModel::XCodeSource::none;
    QString xcodePath;
    QList<Core::VersionRange> supportedXcodeVersions;
};

// The name under which the choice to integrate a Visual Studio version (or
// its Build Tools) is kept, e.g. "NEED_VS2019_INTEGRATION".
QString VisualStudioNeedIntegrationKey(const Core::Version& version, bool buildTools);

} // namespace ZolvaInstaller::InstallClient
