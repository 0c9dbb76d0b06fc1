#pragma once

#include "core/version.h"
#include "datamodel/payload/check_sum.h"
#include "datamodel/datamodel_enums.h"
#include "installclient/engine/object_index.h"

#include <QList>
#include <QString>

#include <memory>

namespace ZolvaInstaller::DataModel {
class UnifiedPackageManifest;
}

namespace ZolvaInstaller::MetaVariables {
class MetaVariablesManager;
}

namespace ZolvaInstaller::InstallClient {

template <class T>
class GraphNode;
class ComponentData;
class IFileReceiver;
struct ManifestIntegrityData;

// Where a component's unified-package manifest comes from. The package's
// verified holder (fetching, checksums, signature) is one source; tests use
// manifests held in memory. A source owns what it loads and keeps it: the
// pointers it returns stay valid as long as the source lives.
class IComponentManifestSource {
public:
    virtual ~IComponentManifestSource() = default;

    // The manifest, loaded on the first call and kept; throws
    // Core::CoreException with the reason when it cannot be had.
    virtual DataModel::UnifiedPackageManifest* GetManifest() = 0;
    // The manifest as read from its local copy without fetching anything
    // (the verified source checks its detached signature); null or a
    // Core::CoreException when there is none.
    virtual DataModel::UnifiedPackageManifest* GetOfflineManifest() = 0;
    // Absolute path of the manifest file and its folder, known without
    // loading the manifest.
    virtual QString GetFilePath() const = 0;
    virtual QString GetDirectory() const = 0;
    // The receiver that fetches missing files for the next load (not owned);
    // a source that fetches nothing ignores it.
    virtual void SetFileReceiver(IFileReceiver* receiver) { (void)receiver; }
    // The checksums the manifest file was checked against; none when its
    // signature alone decided or the source checks nothing.
    virtual QList<DataModel::CheckSum> GetListedCheckSums() const { return {}; }
};

// Sizes of a manifest file and of its detached signature file.
struct SignedFileSize {
    SignedFileSize() = default;
    SignedFileSize(quint64 manifestSize, quint64 signatureSize)
        : manifestSize(manifestSize), signatureSize(signatureSize)
    {
    }
    // Measures the file at `manifestPath` and its signature file beside it;
    // a file that does not exist measures 0.
    explicit SignedFileSize(const QString& manifestPath);

    quint64 manifestSize = 0;
    quint64 signatureSize = 0;
};

// Why a component may not be selected; any value but notDisabled disables.
enum class DisableState : qint32 {
    notDisabled = 0,
    disabledByPreRequisite = 1,
    disabledByInstallCondition = 2,
    disabledByDowngrade = 4,
};

// Bits of the operations the sequence planner has made for a node.
enum class OperationStatus : quint32 {
    none = 0,
    installPlanned = 1,
    removalPlanned = 2,
    inSequence = 4,
    repairPlanned = 8,
};
constexpr OperationStatus operator|(OperationStatus a, OperationStatus b)
{
    return OperationStatus(quint32(a) | quint32(b));
}
constexpr bool HasAny(OperationStatus set, OperationStatus bits)
{
    return (quint32(set) & quint32(bits)) != 0;
}

// One installed component that installing this component replaces.
struct UpgradableComponentData {
    QString componentId;
    Core::Version componentVersion;
    QString productId;
    Core::Version productVersion;
    QString productLanguage;
    QString packageId;
    Core::Version packageVersion;
    QString installerCachePath;
    QString downloadCachePath;
};

// The data of one component node: its manifest, its own variables and the
// states that the engine, the workers and the operations read and write
// directly. A node of the component graph is this data plus its edges
// (GraphNode<ComponentData>).
class ComponentData {
public:
    // `packageVariables` (may be null) becomes the parent of the node's own
    // variables. "Payload" is set to the manifest's folder.
    ComponentData(std::unique_ptr<IComponentManifestSource> source,
                  std::shared_ptr<MetaVariables::MetaVariablesManager> packageVariables, SignedFileSize sizes);
    // A component of a package: its manifest comes through the verified
    // holder made from `integrity` (no file receiver until SetFileReceiver).
    ComponentData(const ManifestIntegrityData& integrity,
                  std::shared_ptr<MetaVariables::MetaVariablesManager> packageVariables, SignedFileSize sizes);
    virtual ~ComponentData();
    ComponentData(const ComponentData&) = delete;
    ComponentData& operator=(const ComponentData&) = delete;

    // The component's manifest, loaded on first use and kept; throws
    // Core::CoreException when it cannot be loaded.
    DataModel::UnifiedPackageManifest* GetManifest() const;
    // The local copy, fetching nothing; whatever was loaded first is kept.
    DataModel::UnifiedPackageManifest* GetOfflineManifest() const;
    // The manifest's id, version and language (loads the manifest; throws
    // as GetManifest does, and Core::CoreException "Cannot load manifest."
    // when the source has none).
    ObjectIndex GetIndex() const;
    // The manifest's object id, "id,v=version[,l=language]" (loads it).
    QString GetObjectId() const;
    // Hands the receiver to the manifest's source for its next load.
    void SetFileReceiver(IFileReceiver* receiver);
    QString GetManifestFilePath() const;
    QString GetManifestDir() const;
    // IComponentManifestSource::GetListedCheckSums of its source.
    QList<DataModel::CheckSum> GetManifestCheckSums() const;
    SignedFileSize GetManifestSize() const { return sizes; }
    // The current value of the node's "Payload" variable.
    QString GetPayloadDirPath() const;

    bool IsDisabled() const { return disableState != DisableState::notDisabled; }
    bool IsSelected() const { return selectionState == 1; }
    bool IsInstalled() const { return installationState == DataModel::InstallationState::installed; }

    // An installed component is never disabled: on an installed node the
    // state becomes notDisabled with empty reasons, whatever is asked.
    // notDisabled always clears both reasons.
    void SetDisableState(DisableState state, const QString& brief, const QString& full);

    // Append unless an equal version is already listed.
    void PushBackLowerInstalledVersion(const Core::Version& version);
    void PushBackHigherInstalledVersion(const Core::Version& version);
    void AppendUpgradableComponent(const UpgradableComponentData& record) { upgradableComponents.append(record); }
    void CleanupUpgradableComponents() { upgradableComponents.clear(); }

    // The node's own variables; a child of the package's manager.
    std::shared_ptr<MetaVariables::MetaVariablesManager> metaVariables;
    DataModel::InstallationState installationState = DataModel::InstallationState::notinstalled;
    qint32 selectionState = 0;
    DisableState disableState = DisableState::notDisabled;
    QString disabledReasonBrief;
    QString disabledReasonFull;
    // An installed product fixes the component's installation directory.
    bool installationDirectoryLocked = false;
    QList<Core::Version> lowerInstalledVersions;
    QList<Core::Version> higherInstalledVersions;
    QList<UpgradableComponentData> upgradableComponents;
    // The other nodes of the component's mutually exclusive group (not owned).
    QList<GraphNode<ComponentData>*> mutuallyExclusiveNodes;
    // The ancestors that deselecting this node for a failed install
    // condition turned off, top down; selected again when it passes.
    QList<GraphNode<ComponentData>*> deselectedWithInstallCondition;
    OperationStatus operationStatus = OperationStatus::none;
    // True until a graph build has processed the node.
    bool unreached = true;
    qint64 downloadSize = 0;
    qint64 downloadSizeOwnPlusChildren = 0;
    qint64 installationSizeOwn = 0;
    qint64 installationSizeOwnPlusChildren = 0;
    // What the component occupies once installed, counted as if no cache
    // held any of it yet: the size a state manifest records, the same
    // whether this run found copies left by an earlier one or not.
    qint64 installedSizeOwn = 0;
    qint64 installedSizeOwnPlusChildren = 0;

private:
    std::unique_ptr<IComponentManifestSource> source;
    SignedFileSize sizes;
};

} // namespace ZolvaInstaller::InstallClient
