#pragma once

#include "installclient/engine/component_graph.h"
#include "installclient/engine/ide_integration_data.h"
#include "installclient/engine/object_index.h"
#include "installclient/engine/i_filter_package.h"
#include "installclient/installerstate/i_strategy_package.h"
#include "installclient/package/content_manifest_records.h"
#include "installclient/package/manifest_wrapper.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

#include "core/core_enums.h"
#include "datamodel/display/link_resource.h"
#include "datamodel/documents/package_state.h"

namespace ZolvaInstaller::DataModel {
class DownloadConfigurationManifest;
class PackageManifest;
class StateManifest;
class UnifiedPackageManifest;
} // namespace ZolvaInstaller::DataModel

namespace ZolvaInstaller::MetaVariables {
class MetaVariablesManager;
}

namespace ZolvaInstaller::InstallClient {

class IFileReceiver;
class Product;

// One package folder as the installer sees it: the verified package
// manifest, the content manifests it includes (nested ones too) and one node
// per component or product they list, kept in one pool. Product graphs are
// built over that pool and handed to the caller, who must not keep them
// longer than the package. No locks: one thread at a time.
class Package : public QObject, public InstallerState::IStrategyPackage, public IFilterPackage {
    Q_OBJECT
public:
    // Reads nothing but the sizes of the package manifest and its signature
    // file; a missing manifest shows on first use. The package's variables
    // become a child of `parentVariables`.
    Package(const QString& packageManifestPath,
            const std::shared_ptr<MetaVariables::MetaVariablesManager>& parentVariables);
    // The constructor above, then SetStateManifest(stateManifestPath).
    Package(const QString& packageManifestPath, const QString& stateManifestPath,
            const std::shared_ptr<MetaVariables::MetaVariablesManager>& parentVariables);
    ~Package() override;

    // Loads the content manifests that the package manifest includes, depth
    // first (what a manifest includes is registered before its own entries),
    // and registers every entry as a node; an entry listed again keeps its
    // first node. Reads no component manifest. A content manifest whose file
    // is unchanged since its verified load (path, size, modification time,
    // expected checksums) is not read or checked again; its entries are
    // registered from what that load found. Every failure is recorded as a
    // user-interface error and thrown as a Core::CoreException with the
    // reason (a name that would leave its folder as
    // Core::MalformedPackageException); nodes registered before it stay.
    void LoadContent();

    // The graph of the product with exactly this index, or null (with no
    // log line and no signal) when the pool has no such node. Exceptions of
    // the dependency build pass to the caller and no graph is kept. With a
    // file receiver, the pre-download files of the nodes reached are
    // received first; null when that fails.
    std::unique_ptr<ComponentGraph> CreateProductGraph(const QString& id, const Core::Version& version,
                                                       const QString& language);

    // The package manifest, verified on first use; its exceptions pass on.
    DataModel::PackageManifest* GetManifest() const override;
    ObjectIndex GetIndex() const;
    QString GetObjectId() const override;
    // The products the package manifest offers.
    QList<std::shared_ptr<DataModel::UnifiedPackageManifest>> GetPackages() const;
    // The package folder (absolute).
    QString GetLocation() const override;
    // Every content manifest recorded for at least one node, each once.
    QStringList GetLoadedContentManifests() const override;
    // The content manifest that last listed the node; empty when none did.
    QString GetContentManifestPath(ComponentNode* node) const;
    // Where the bytes of a loaded content manifest (one of
    // GetLoadedContentManifests) were read: the path itself, or the copy
    // fetched for it (IFileReceiver::FetchFolderFor).
    QString GetContentManifestSource(const QString& path) const;
    // The checksums it was checked against (none: its signature decided).
    QList<DataModel::CheckSum> GetContentManifestCheckSums(const QString& path) const;
    // Used by the next LoadContent and graph builds; holders that exist
    // keep theirs until LoadContent hands the new one to every node.
    void SetFileReceiver(IFileReceiver* receiver) { fileReceiver = receiver; }
    IFileReceiver* GetFileReceiver() const { return fileReceiver; }
    MetaVariables::MetaVariablesManager* GetPackageVariables() const override { return packageVariables.get(); }
    // The pool of every node LoadContent registered (owned by the package).
    NodePool* GetNodePool() const { return nodePool.get(); }

    // The state manifest beside the package (package_state_manifest.cpp).
    // Reads the file unverified (the installer writes it itself); a file that
    // cannot be read is logged ("State manifest loading failed: ...") and the
    // package goes on without one. Its package states are kept (the first of
    // an index wins, across loads too) and its user-log setting restored.
    void SetStateManifest(const QString& path);
    // The loaded document, or null.
    DataModel::StateManifest* GetStateManifest() const override;

    // The IDE integration data and choices (package_ide.cpp): paths and
    // choices are kept as package variables.
    // Keeps a copy and publishes it as package variables.
    void StoreIDEIntegrationData(const IDEIntegrationData& data) override;
    const IDEIntegrationData& GetIDEIntegrationData() const override { return ideIntegrationData; }
    bool SetEclipsePath(const QString& path, QString& error, bool setUserVisiblePath) override;
    bool SetXcodePath(const QString& path, QString& error) override;
    void SetEclipseSelection(DataModel::EclipseSource source) override;
    void SetXcodeSelection(DataModel::XCodeSource source) override;
    void SetVisualStudioVersionSelected(const Core::Version& version, bool selected) override;
    void SetVisualStudioBuildToolsVersionSelected(const Core::Version& version, bool selected) override;

    // More of the IDE choices (package_ide.cpp). A choice is read from the
    // package variables (own value, else a searcher's, else the parents');
    // one without a value reads as empty, none or false.

    // With the source embedded, "EclipsePath" becomes the embedded Eclipse
    // path resolved against its component's variables; a path that does not
    // resolve leaves it as it was.
    void ResolveEmbeddedEclipsePath();
    DataModel::EclipseSource GetEclipseSource() const;
    // "EclipseUIPath" (as the user entered it) or "EclipsePath".
    QString GetEclipsePath(bool userVisible) const;
    QString GetXcodePath() const;
    DataModel::XCodeSource GetXcodeSource() const;
    // Only the flag text "1" selects.
    bool IsVisualStudioVersionSelected(const Core::Version& version) const;
    bool IsVisualStudioBuildToolsVersionSelected(const Core::Version& version) const;
    // The known versions (in the order of the supported lists) whose flag
    // has a value.
    QList<Core::Version> GetAvailableVisualStudioVersions() const override;
    QList<Core::Version> GetAvailableVisualStudioBuildToolsVersions() const override;
    // From the stored IDE data.
    QList<Core::VersionRange> GetSupportedEclipseVersions() const
    {
        return ideIntegrationData.GetSupportedEclipseVersions();
    }
    QList<DataModel::EclipsePluginTarget> GetSupportedEclipseTargets() const
    {
        return ideIntegrationData.GetSupportedEclipseTargets();
    }
    bool IsEmbeddedEclipseAvailable() const override { return ideIntegrationData.IsEmbeddedEclipseAvailable(); }
    QList<Core::VersionRange> GetSupportedXcodeVersions() const
    {
        return ideIntegrationData.GetSupportedXcodeVersions();
    }
    QList<Core::Version> GetIncompleteVisualStudioVersions() const
    {
        return ideIntegrationData.GetIncompleteVisualStudioVersions();
    }
    QList<Core::Version> GetDisabledVisualStudioVersions() const
    {
        return ideIntegrationData.GetDisabledVisualStudioVersions();
    }

    // Writes the current state of every node (in pool order) and the
    // package's settings to `path`, replacing the file as a whole. A node no
    // graph reached keeps the state the loaded file gave it. The install
    // date of a loaded file is kept. Success or Error.
    Core::ReturnCode WriteStateManifest(const QString& path) const;
    // Rewrites the loaded state manifest's file; Success when there is none
    // or it is gone (nothing is written then).
    Core::ReturnCode WriteStateManifest() const;
    // Writes "<root>/<package object id>/state.json".
    Core::ReturnCode UpdateStateManifest(const QString& root) const override;
    const UnifiedObjectsPool<DataModel::PackageState>& GetPackageStates() const { return packageStates; }
    // Sets the installed size shown for an installed product that has a
    // state (package_product.cpp); does nothing (and logs nothing) for one
    // that is not installed. Whether a product is installed, and where, is
    // the cache database's alone: the state manifest is the installer's own
    // unsigned note.
    void FillProductInstalledSize(Product* product) const;
    // The links of the first "packages" entry with this id and version, in
    // exactly this language (none when it has no resource in it). An id and
    // version the package does not list give a warning and no links. The
    // package manifest's exceptions pass on.
    QList<DataModel::LinkResource> GetProductLinks(const QString& id, const Core::Version& version,
                                                   const QString& language) const;
    // The download-only configuration beside the package
    // (package_download_config.cpp). Set: the file is not read yet. Get:
    // read unverified on first use; null without logging when none is set,
    // null with an error line when the file cannot be read (tried again on
    // the next call).
    void SetDownloadConfig(const QString& path);
    DataModel::DownloadConfigurationManifest* GetDownloadConfig() const;
    // Writes the product the graph was built for and its selected, visible
    // components, children before parents, each once. Without a graph (or
    // root) only the header is written. Success or Error.
    Core::ReturnCode WriteDownloadConfigurationManifest(const QString& path, ComponentGraph* graph) const override;

    // The installer-cache copy (package_cache.cpp): the package manifest,
    // the loaded content manifests, every node's manifest and the payloads
    // marked for caching, each with its place below the package folder
    // rebuilt below the target. Only files inside the package folder are
    // copied, only below the target. A target that matches its source
    // (manifests and signatures by content, payloads by size) is left alone;
    // one that differs is replaced by a fresh copy renamed over it. Returns
    // how many files were written; throws Core::IO::IOException when the
    // target folder cannot be made and the copy's exceptions otherwise.
    qint64 CopyDataModelAndCount(const QString& target) const;
    void CopyDataModel(const QString& target) override { CopyDataModelAndCount(target); }
    // CopyDataModel into "<root>/<package object id>"; any failure is the
    // user-interface error and Core::CoreException "Failed to create package
    // cache. ...".
    void CacheTo(const QString& root) override;

    // A setting of the package variables, so it is written with the state.
    void SetUserLogFileLocation(const QString& location) override;
    // Empty when none is stored.
    QString GetUserLogFileLocation() const;

signals:
    void ProductDataLoadingStarted();

private:
    // Loads (or finds unchanged) the content manifest named by `include`,
    // walks what it includes and registers its entries. `chain` holds the
    // identities of the manifests being walked.
    void WalkContent(const ContentInclude& include, QStringList& chain);
    void Register(const ContentRecord& record);
    void PairMutuallyExclusivePeers();
    bool ReceivePreDownloadFiles();

    std::shared_ptr<MetaVariables::MetaVariablesManager> packageVariables;
    std::unique_ptr<ManifestWrapper<DataModel::PackageManifest>> packageManifest;
    std::unique_ptr<UnsafeManifestWrapper<DataModel::StateManifest>> stateManifest;
    std::unique_ptr<UnsafeManifestWrapper<DataModel::DownloadConfigurationManifest>> downloadConfig;
    std::unique_ptr<NodePool> nodePool;
    IDEIntegrationData ideIntegrationData;
    // For every node that LoadContent registered: the content manifest that
    // listed it last and the language it was listed with.
    struct Registration {
        QString contentManifest;
        QString contentManifestSource;
        QList<DataModel::CheckSum> contentManifestCheckSums;
        QString language;
    };
    QMap<ComponentNode*, Registration> registrations;
    // What the verified loads of content manifests found, by file identity.
    QHash<QString, VerifiedContentRecord> verifiedContent;
    UnifiedObjectsPool<DataModel::PackageState> packageStates;
    IFileReceiver* fileReceiver = nullptr;
};

} // namespace ZolvaInstaller::InstallClient
