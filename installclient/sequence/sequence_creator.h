#pragma once

#include "datamodel/payload/check_sum.h"
#include "installclient/engine/component_graph.h"
#include "installclient/installerstate/i_sequence_creator.h"
#include "installclient/sequence/operations_sequence.h"

#include <QList>
#include <QString>

#include <memory>

namespace ZolvaInstaller::DataModel {
class UnifiedPackageManifest;
}

namespace ZolvaInstaller::InstallClient {

class Package;
class Proxy;
struct UpgradableProduct;
template <class T> class UnifiedObjectsPool;

namespace Operations {
class InstallOperation;
class DownloadOnlyOperation;
class RemoveOperation;
class RepairOperation;
class PrepareOperation;
class CompleteOperation;
class UpdatePackageStateOperation;
class ProtectIntallLocationOperation;
class ProtectDownloadLocationOperation;
class DownloadBootstrapperOperation;
class UnifiedPackageOperationBase;
} // namespace Operations

// Turns a prepared component graph into the operation sequence of a run, with
// one assembly record per package operation for the package collector. A run
// strategy owns one creator, fills its settings and calls a builder; the
// builders throw exceptions of the Core::CoreException family when a
// sequence cannot be made (operations appended before stay in the
// sequence). Package operations take the decimal text of a counter that
// grows by one per appended package operation over the creator's whole life.
// Used on one thread; no locks.
class SequenceCreator final : public InstallerState::ISequenceCreator {
public:
    SequenceCreator();
    ~SequenceCreator() override;

    void SetCacheLocations(const QString& installerCache, const QString& downloadCache) override;
    void SetInstanceId(const QString& id) override { instanceId = id; }
    void SetInstallerId(const QString& id) override { installerId = id; }
    void SetPackageManifest(const DataModel::PackageManifest* manifest) override { packageManifest = manifest; }
    void SetIgnoreErrors(bool ignore) override { ignoreErrors = ignore; }
    void SetStowkeeperLocation(const QString& path) override { stowkeeperLocation = path; }
    void SetStowkeeperCheckSums(const QList<DataModel::CheckSum>& checkSums) override
    {
        stowkeeperCheckSums = checkSums;
    }
    // Kept only: every operation takes the folder of the main log open when
    // it is made.
    void SetLogDir(const QString& folder) override { logDir = folder; }
    void SetInstallSessionId(const QString& id) override { installSessionId = id; }
    void SetRollbackSessionId(const QString& id) override { rollbackSessionId = id; }
    void SetRemoveSessionId(const QString& id) override { removeSessionId = id; }
    void SetRepairSessionId(const QString& id) override { repairSessionId = id; }
    void SetCoexistenceSessionId(const QString& id) { coexistenceSessionId = id; }
    void SetCacheDb(StowkeeperCommon::DB::CacheDatabase* database) override { cacheDatabase = database; }
    // Not owned; for the operations that download.
    void SetProxy(Proxy* value) { proxy = value; }

    // The builders of the strategies' interface, each on a new sequence.
    // The install and modify builders need the package model of the product.
    std::unique_ptr<InstallerState::IOperationsSequence>
    CreateModifySequence(ComponentGraph* graph, InstallerState::IStrategyPackage* package) override;
    // The package must be a Package (its state manifest is written).
    std::unique_ptr<InstallerState::IOperationsSequence>
    CreateRepairSequence(ComponentGraph* graph, InstallerState::IStrategyPackage* package) override;
    std::unique_ptr<InstallerState::IOperationsSequence> CreateRemoveSequence(ComponentGraph* graph) override;
    std::unique_ptr<InstallerState::IOperationsSequence>
    CreateDownloadSequence(ComponentGraph* graph, InstallerState::IStrategyPackage* package, const QString& location,
                           Core::DownloadManager::IDownloadManager* downloadManager) override;

    // The builders, appending to `sequence` (sequence_builders.cpp). Each
    // resets the graph's node flags first and dumps the result.
    // Prepare, the removals of the installed components, each before its
    // children (siblings right to left) and after all its installed
    // parents, the product last, the completion; nothing at all when
    // nothing is installed. A permanent component keeps its subtree.
    void CreateRemoveSequence(OperationsSequence& sequence, ComponentGraph* graph);
    // State update (on rollback), prepare, protection, the rollback
    // session's completion (on rollback), a repair per installed and an
    // install per selected, not installed node (children first, siblings
    // right to left, disabled nodes and edges skipped), the completion and
    // the state update; nothing when the product is not installed.
    void CreateRepairSequence(OperationsSequence& sequence, ComponentGraph* graph, Package* package);
    // The sequence of an installation or modification (sequence_modify.cpp),
    // in three blocks: the removals of the installed products that selected
    // components upgrade (each under a fresh coexistence session id), the
    // removals of this product's deselected installed components, and the
    // installs of every selected node reached through selected nodes and
    // enabled edges (children first), each block framed by its session
    // operations. A coexistence removal of a component the installs put
    // back becomes an unregister. On an exception `sequence` is left as it
    // was; pools, counters and node flags keep what they reached.
    void CreateModifySequence(OperationsSequence& sequence, ComponentGraph* graph, Package* package);
    // Prepares the installed products that `node` upgrades: loads their
    // cached packages and graphs once per creator and deselects the upgraded
    // components there (sequence_coexistence.cpp). A cached package without
    // the product's node is passed over with a warning.
    void CheckCoexistence(ComponentGraph* graph, ComponentNode* node);
    // The removal sequence of one upgraded product, framed by the current
    // coexistence session; nothing when none of its nodes is to go.
    void CreateCoexistenceRemoveSequence(OperationsSequence& coexistenceBlock, UpgradableProduct* product);

    // Protection of the download location, the bootstrapper named by the
    // package manifest's includes, then one download-only operation per
    // selected node, children before parents, siblings left to right.
    // Throws Core::MalformedPackageException before anything is appended
    // when no bootstrapper with a URL is included.
    void CreateDownloadSequence(OperationsSequence& sequence, ComponentGraph* graph,
                                InstallerState::IStrategyPackage* package, const QString& downloadLocation,
                                Core::DownloadManager::IDownloadManager* downloadManager);

    // Package operations for a node, with the id of the current counter
    // (which they do not advance). `location` is the component's cache
    // folder; a null one points the operation at the node's own manifest.
    std::unique_ptr<Operations::InstallOperation> CreateInstallOperation(ComponentNode* node, const QString& location);
    std::unique_ptr<Operations::DownloadOnlyOperation> CreateDownloadOperation(ComponentNode* node,
                                                                               const QString& location);
    // `product` is the upgraded installed product, or null for this
    // product's own components.
    std::unique_ptr<Operations::RemoveOperation> CreateRemoveOperation(ComponentNode* node, const QString& location,
                                                                       const UpgradableProduct* product);
    std::unique_ptr<Operations::RepairOperation> CreateRepairOperation(ComponentNode* node, const QString& location);

    // Session operations, executable at once.
    std::unique_ptr<Operations::PrepareOperation> CreatePrepareOperation(const QString& sessionId,
                                                                         const QString& description);
    std::unique_ptr<Operations::CompleteOperation> CreateCompleteOperation(const QString& sessionId,
                                                                           const QString& description,
                                                                           bool ignoreFailures, bool runOnExecute);
    std::unique_ptr<Operations::UpdatePackageStateOperation>
    CreateStateUpdateOperation(const QString& sessionId, const QString& description, ComponentNode* root,
                               Package* package, const QString& packageCacheFolder, bool runOnExecute);
    std::unique_ptr<Operations::ProtectIntallLocationOperation>
    CreateProtectInstallLocationOperation(const QString& sessionId, const QString& description, ComponentGraph* graph,
                                          const QString& installerCache, const QString& downloadCache,
                                          const QString& databaseLocation, const QString& productCacheFolder);
    std::unique_ptr<Operations::ProtectDownloadLocationOperation>
    CreateProtectDownloadLocationOperation(const QString& description, const QString& downloadLocation);
    std::unique_ptr<Operations::DownloadBootstrapperOperation>
    CreateDownloadBootstrapperOperation(const QString& url, const QString& downloadLocation,
                                        const QList<DataModel::CheckSum>& checkSums,
                                        Core::DownloadManager::IDownloadManager* downloadManager);

    // One package operation and its assembly record for the node; a node
    // that already has one keeps it (a warning is logged).
    void AppendInstallOperation(OperationsSequence& sequence, ComponentNode* node);
    void AppendDownloadOnlyOperation(OperationsSequence& sequence, ComponentNode* node);
    void AppendRepairOperation(OperationsSequence& sequence, ComponentNode* node);
    void AppendRemoveOperation(OperationsSequence& sequence, ComponentNode* node, const UpgradableProduct* product);

    // The descriptions of the operations between a heading and two
    // separator lines, logged to the user log and the main log.
    static void Dump(const OperationsSequence& sequence);
    static QString DumpText(const OperationsSequence& sequence);

    unsigned int GetOperationCounter() const { return operationCounter; }

private:
    enum class PackageKind { Install, DownloadOnly, Repair, Remove };
    // Steps shared by the four appenders.
    void Append(OperationsSequence& sequence, ComponentNode* node, PackageKind kind, const UpgradableProduct* product);
    // Id, component information, object id, group and ignore-errors of a
    // new package operation.
    void Configure(Operations::UnifiedPackageOperationBase& operation, ComponentNode* node, const QString& location,
                   const std::shared_ptr<unsigned int>& group) const;
    // Package and installation data of installs and download-only runs.
    void ConfigureInstallData(Operations::UnifiedPackageOperationBase& operation, ComponentNode* node) const;
    // The product of a back-end run; refuses a node whose run would have none.
    void SetProductOf(Operations::UnifiedPackageOperationBase& operation, ComponentNode* node,
                      const DataModel::UnifiedPackageManifest* product, bool required) const;
    // The walk of the graph being installed: installs into `installBlock`,
    // removals of deselected installed nodes into `removalBlock`.
    void CreateModifySequence(OperationsSequence& installBlock, OperationsSequence& removalBlock, ComponentGraph* graph,
                              ComponentNode* start);
    // The removal walk below a deselected installed node.
    void CreateRemoveSequenceWithinInstall(OperationsSequence& removalBlock, ComponentNode* start);
    // False (with a log line) when an installed parent that is neither
    // selected nor scheduled for removal still holds the node.
    static bool ParentsAllowRemoval(ComponentNode* node);
    // Replaces, in the coexistence block, the removals of components the
    // install block installs again with unregister operations.
    static void ConvertToUnregister(OperationsSequence& coexistenceBlock, const OperationsSequence& installBlock);
    // Sets productManifest and productInstalled from the graph's root and
    // clears the node flags.
    void StartBuild(ComponentGraph* graph);

    QString installerCacheLocation;
    QString downloadCacheLocation;
    QString instanceId;
    QString installerId;
    QString installSessionId;
    QString repairSessionId;
    QString removeSessionId;
    QString rollbackSessionId;
    QString coexistenceSessionId;
    QString stowkeeperLocation;
    QList<DataModel::CheckSum> stowkeeperCheckSums;
    QString logDir;
    bool ignoreErrors = false;
    Proxy* proxy = nullptr;
    DataModel::UnifiedPackageManifest* productManifest = nullptr;
    const DataModel::PackageManifest* packageManifest = nullptr;
    StowkeeperCommon::DB::CacheDatabase* cacheDatabase = nullptr;
    bool productInstalled = false;
    std::shared_ptr<unsigned int> installGroup;
    std::shared_ptr<unsigned int> removeGroup;
    std::shared_ptr<unsigned int> repairGroup;
    unsigned int operationCounter = 0;
    // Installed products being upgraded and their cached packages, loaded at
    // most once per creator and kept for its whole life.
    std::unique_ptr<UnifiedObjectsPool<UpgradableProduct>> upgradableProducts;
    std::unique_ptr<UnifiedObjectsPool<Package>> packages;
};

} // namespace ZolvaInstaller::InstallClient
