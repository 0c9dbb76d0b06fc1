/*
 * Turns graph nodes into operations and the session steps around them. The public overloads check
 * the package model, make an empty sequence and pass it to the builder of the same name, which
 * returns here through the Append methods for its nodes. Append creates the operation, records
 * what is needed to assemble its payload and marks the node, so a node enters a sequence once. The
 * operations are filled from the creator's members as they are made: the cache locations, the
 * settings and the product of the run must be in place before a sequence is built.
 */
#include "installclient/sequence/sequence_creator.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/io/file_queries.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "datamodel/documents/package_manifest.h"
#include "datamodel/package/unified_package_manifest.h"
#include "installclient/engine/graph_node.h"
#include "installclient/engine/unified_objects_pool.h"
#include "installclient/operations/download_bootstrapper_operation.h"
#include "installclient/operations/download_only_operation.h"
#include "installclient/operations/package_operations.h"
#include "installclient/operations/post_operation_actions.h"
#include "installclient/operations/pre_operation_actions.h"
#include "installclient/operations/protect_location_operations.h"
#include "installclient/operations/session_operations.h"
#include "installclient/operations/update_package_state_operation.h"
#include "installclient/engine/component_data.h"
#include "installclient/package/package.h"
#include "installclient/sequence/upgradable_product.h"
#include "metavariables/meta_variables_manager.h"

#include <QFileInfo>
#include <QTextStream>

namespace ZolvaInstaller::InstallClient {

using Core::Log;
using namespace Operations;

namespace {

bool Has(const ComponentNode* node, OperationStatus bits)
{
    return HasAny(node->operationStatus, bits);
}

// What Append still has to do once the operation exists: the flags to add to the node and the log
// text, whose '%1' takes the object id.
struct AppendTexts {
    OperationStatus flags;
    const char* appended;
};

} // namespace

// One counter per kind of work, shared by pointer with the operations of that kind. Download-only
// operations take the install counter.
SequenceCreator::SequenceCreator()
    : installGroup(std::make_shared<unsigned int>(0)), removeGroup(std::make_shared<unsigned int>(0)),
      repairGroup(std::make_shared<unsigned int>(0)),
      upgradableProducts(std::make_unique<UnifiedObjectsPool<UpgradableProduct>>()),
      packages(std::make_unique<UnifiedObjectsPool<Package>>())
{
}

// Defined where UpgradableProduct and Package are complete types, which destroying the pools and
// their contents requires.
SequenceCreator::~SequenceCreator() = default;

// To be called before a sequence is built: Append joins these paths into each operation's location
// at once, so a later change does not reach operations that already exist.
void SequenceCreator::SetCacheLocations(const QString& installerCache, const QString& downloadCache)
{
    installerCacheLocation = installerCache;
    downloadCacheLocation = downloadCache;
}

std::unique_ptr<InstallerState::IOperationsSequence>
SequenceCreator::CreateModifySequence(ComponentGraph* graph, InstallerState::IStrategyPackage* package)
{
    // The cast gives null for a null package and for one of another type, so both are refused
    // here.
    auto* model = dynamic_cast<Package*>(package);
    if (!model) {
        throw Core::InvalidOperationException(
            "<SequenceCreator> An installation needs the package model of its product.");
    }
    // Owned here until the builder succeeds: if it throws, the half-built sequence is freed and
    // the caller gets none.
    auto sequence = std::make_unique<OperationsSequence>();
    CreateModifySequence(*sequence, graph, model);
    return sequence;
}

std::unique_ptr<InstallerState::IOperationsSequence>
SequenceCreator::CreateRepairSequence(ComponentGraph* graph, InstallerState::IStrategyPackage* package)
{
    auto* model = dynamic_cast<Package*>(package);
    // Only a package of the wrong type is refused at this point. A null one goes on to the
    // builder, which checks the graph first and then throws for the missing package.
    if (package && !model) {
        throw Core::InvalidOperationException("<SequenceCreator> A repair needs the package model of its product.");
    }
    auto sequence = std::make_unique<OperationsSequence>();
    CreateRepairSequence(*sequence, graph, model);
    return sequence;
}

std::unique_ptr<InstallerState::IOperationsSequence> SequenceCreator::CreateRemoveSequence(ComponentGraph* graph)
{
    auto sequence = std::make_unique<OperationsSequence>();
    CreateRemoveSequence(*sequence, graph);
    return sequence;
}

// Takes the package through its interface, with no need for the Package model. A null package is
// not refused here but ends in the builder as a package without a bootstrapper.
std::unique_ptr<InstallerState::IOperationsSequence>
SequenceCreator::CreateDownloadSequence(ComponentGraph* graph, InstallerState::IStrategyPackage* package,
                                        const QString& location,
                                        Core::DownloadManager::IDownloadManager* downloadManager)
{
    auto sequence = std::make_unique<OperationsSequence>();
    CreateDownloadSequence(*sequence, graph, package, location, downloadManager);
    return sequence;
}

// The settings that install, download, repair and remove operations have in common. The node must
// have a manifest, since it is read without a check.
void SequenceCreator::Configure(UnifiedPackageOperationBase& operation, ComponentNode* node, const QString& location,
                                const std::shared_ptr<unsigned int>& group) const
{
    DataModel::UnifiedPackageManifest* manifest = node->GetManifest();
    // A null location leaves the manifest where the node found it. Otherwise the file of the same
    // name in the location is meant: with the manifest at /media/tool/m.json and the location
    // /cache/tool, the path is /cache/tool/m.json. Append passes the node's folder in the download
    // cache.
    const QString manifestPath =
        location.isNull() ? node->GetManifestFilePath()
                          : QFileInfo(Core::IO::JoinPath(location, QFileInfo(node->GetManifestFilePath()).fileName()))
                                .absoluteFilePath();
    operation.SetComponentInfo(manifest, manifestPath);
    operation.SetObjectId(manifest->GetObjectId());
    operation.SetStowkeeperLocation(stowkeeperLocation);
    operation.SetStowkeeperCheckSums(stowkeeperCheckSums);
    operation.SetInstanceId(instanceId);
    operation.SetGroup(group);
    operation.SetIgnoreErrors(ignoreErrors);
}

// The further settings for operations that bring files in. Install and download-only operations
// get them; repair and remove operations do not.
void SequenceCreator::ConfigureInstallData(UnifiedPackageOperationBase& operation, ComponentNode* node) const
{
    operation.SetDownloadCacheLocation(downloadCacheLocation);
    operation.SetInstallerCacheLocation(installerCacheLocation);
    operation.SetInstallerId(installerId);
    // The directory comes from the node's own meta variables, so those must be resolved before the
    // sequence is built. It is made absolute here, and the id of the manifest's installation
    // directory goes with it.
    operation.SetInstallDir(
        Core::IO::GetAbsolutePath(node->metaVariables->GetValue(Core::installDirVariableName).toString()),
        node->GetManifest()->GetInstallationDirectory().GetId());
    if (packageManifest) {
        operation.SetPackageInfo(packageManifest->GetObjectId(), packageManifest->GetId(),
                                 packageManifest->GetVersion());
    }
    operation.SetProxy(proxy);
}

// The product is a parameter because it is not always the product of the run: removing an upgraded
// product names that older one. Only the download operation passes false for `required` and may go
// without a product.
void SequenceCreator::SetProductOf(UnifiedPackageOperationBase& operation, ComponentNode* node,
                                   const DataModel::UnifiedPackageManifest* product, bool required) const
{
    if (product) {
        operation.SetProductInfo(product->GetId(), product->GetVersion(), product->GetLanguage());
        return;
    }
    // The back end refuses a package action without a product.
    if (required) {
        throw Core::InvalidOperationException(
            QString("<SequenceCreator> No product is known for the operation of '%1'.")
                .arg(node->GetManifest()->GetObjectId()));
    }
}

// Carries two sessions, its own and the one for rollback; the other package operations made here
// are given only one.
std::unique_ptr<InstallOperation> SequenceCreator::CreateInstallOperation(ComponentNode* node, const QString& location)
{
    auto operation = std::make_unique<InstallOperation>(
        QString::number(operationCounter), std::make_shared<PreInstallAction>(node), new PostInstallAction(node));
    Configure(*operation, node, location, installGroup);
    ConfigureInstallData(*operation, node);
    SetProductOf(*operation, node, productManifest, true);
    operation->SetSessionId(installSessionId);
    operation->SetRollbackSessionId(rollbackSessionId);
    // Rollback is skipped only if both the component and the product were installed before the
    // run. A component newly added to an installed product is still rolled back, and so is
    // everything in a first installation.
    operation->SetSkipRollback(node->IsInstalled() && productInstalled);
    return operation;
}

// Uses the session and the counter of an installation, but has no actions before or after it and
// no rollback session, since it does not change the node's installed state.
std::unique_ptr<DownloadOnlyOperation> SequenceCreator::CreateDownloadOperation(ComponentNode* node,
                                                                                const QString& location)
{
    auto operation = std::make_unique<DownloadOnlyOperation>(QString::number(operationCounter));
    Configure(*operation, node, location, installGroup);
    ConfigureInstallData(*operation, node);
    SetProductOf(*operation, node, productManifest, false);
    operation->SetSessionId(installSessionId);
    return operation;
}

// Serves two cases. Without `product` it removes from the product of the run, in the remove
// session. With it, the node belongs to an older product being upgraded, and the session, the
// product named to the back end and the action afterwards change accordingly.
std::unique_ptr<RemoveOperation> SequenceCreator::CreateRemoveOperation(ComponentNode* node, const QString& location,
                                                                        const UpgradableProduct* product)
{
    if (!node->GetManifest()) {
        throw Core::InvalidOperationException("<CreateRemoveOperation>: error loading manifest");
    }
    IPostOperationAction* postAction = nullptr;
    // Only the upgraded product's own node gets this action, which is told both the older
    // product's installer cache and the current one. Its components get the ordinary one.
    if (product && node->GetManifest()->GetType() == DataModel::ManifestType::product) {
        postAction = new PostProductRemoveAction(node, product->installerCacheLocation, installerCacheLocation);
    } else {
        postAction = new PostRemoveAction(node);
    }
    auto operation = std::make_unique<RemoveOperation>(QString::number(operationCounter),
                                                       std::make_shared<PreRemoveAction>(node), postAction);
    Configure(*operation, node, location, removeGroup);
    const DataModel::UnifiedPackageManifest* productOfRun = productManifest;
    if (product) {
        // The older product is the root of its own graph. Without a graph or a root this is null,
        // and SetProductOf then throws instead of naming the product of the run.
        productOfRun = product->graph && product->graph->root ? product->graph->root->GetManifest() : nullptr;
    }
    SetProductOf(*operation, node, productOfRun, true);
    operation->SetSessionId(product ? coexistenceSessionId : removeSessionId);
    if (product && productOfRun) {
        // The name falls back to the id when the manifest has no title in the current language.
        const QString title = productOfRun->GetDisplay().GetCurrentLocalizedResource().GetTitle();
        operation->SetRemovedProduct(title.isEmpty() ? productOfRun->GetId() : title, productOfRun->GetVersion());
    }
    return operation;
}

// Needs neither the install data nor a rollback session, only the common settings, the product and
// the repair session.
std::unique_ptr<RepairOperation> SequenceCreator::CreateRepairOperation(ComponentNode* node, const QString& location)
{
    auto operation = std::make_unique<RepairOperation>(
        QString::number(operationCounter), std::make_shared<PreRepairAction>(node), new PostRepairAction(node));
    Configure(*operation, node, location, repairGroup);
    SetProductOf(*operation, node, productManifest, true);
    operation->SetSessionId(repairSessionId);
    return operation;
}

// The id is made from the session: session "s1" gives "prepare.operation.s1". Blocks built for the
// same session therefore share it, as those of two upgraded products do. Like the other session
// steps, the operation is made executable here, which the package operations are not.
std::unique_ptr<PrepareOperation> SequenceCreator::CreatePrepareOperation(const QString& sessionId,
                                                                          const QString& description)
{
    auto operation = std::make_unique<PrepareOperation>(QString("prepare.operation.%1").arg(sessionId), description);
    operation->SetSessionId(sessionId);
    operation->SetCanExecute(true);
    return operation;
}

// Given Stowkeeper's location and checksums as the package operations are, unlike the prepare
// operation. With `runOnExecute` false, the same class serves as the completion that a repair
// places ahead of its node operations for the rollback session.
std::unique_ptr<CompleteOperation> SequenceCreator::CreateCompleteOperation(const QString& sessionId,
                                                                            const QString& description,
                                                                            bool ignoreFailures, bool runOnExecute)
{
    auto operation = std::make_unique<CompleteOperation>(QString("complete.operation.%1").arg(sessionId), description,
                                                         ignoreFailures, runOnExecute);
    operation->SetStowkeeperLocation(stowkeeperLocation);
    operation->SetStowkeeperCheckSums(stowkeeperCheckSums);
    operation->SetSessionId(sessionId);
    operation->SetCanExecute(true);
    return operation;
}

// A sequence has two of these, one at each end. They share one id and differ only in
// `runOnExecute`, so the id alone does not tell them apart.
std::unique_ptr<UpdatePackageStateOperation>
SequenceCreator::CreateStateUpdateOperation(const QString& sessionId, const QString& description, ComponentNode* root,
                                            Package* package, const QString& packageCacheFolder, bool runOnExecute)
{
    auto operation = std::make_unique<UpdatePackageStateOperation>(QString("update_state.operation.%1").arg(sessionId),
                                                                   description, root, package, runOnExecute);
    // The same file name under which CheckCoexistence looks for a cached package's state, so the
    // two must stay in step for an installed product to be recognised when it is upgraded later.
    operation->SetStateManifestPath(Core::IO::JoinPath(packageCacheFolder, Core::stateManifestFileName));
    operation->SetCanExecute(true);
    return operation;
}

// The database location may be empty: the repair builder passes an empty string when there is no
// cache database.
std::unique_ptr<ProtectIntallLocationOperation>
SequenceCreator::CreateProtectInstallLocationOperation(const QString& sessionId, const QString& description,
                                                       ComponentGraph* graph, const QString& installerCache,
                                                       const QString& downloadCache, const QString& databaseLocation,
                                                       const QString& productCacheFolder)
{
    auto operation =
        std::make_unique<ProtectIntallLocationOperation>(QString("protect.operation.%1").arg(sessionId), description,
                                                         graph, installerCache, downloadCache, databaseLocation);
    operation->SetProductCacheFolder(productCacheFolder);
    operation->SetSessionId(sessionId);
    operation->SetCanExecute(true);
    return operation;
}

// The id is fixed and there is no session, which fits a step that a download sequence holds once.
std::unique_ptr<ProtectDownloadLocationOperation>
SequenceCreator::CreateProtectDownloadLocationOperation(const QString& description, const QString& downloadLocation)
{
    auto operation = std::make_unique<ProtectDownloadLocationOperation>("protectdownloaddir.operation", description,
                                                                        downloadLocation);
    operation->SetCanExecute(true);
    return operation;
}

// The address and the checksums have to come from the same payload, as the download builder takes
// them; the checksums of another one would not match the file.
std::unique_ptr<DownloadBootstrapperOperation>
SequenceCreator::CreateDownloadBootstrapperOperation(const QString& url, const QString& downloadLocation,
                                                     const QList<DataModel::CheckSum>& checkSums,
                                                     Core::DownloadManager::IDownloadManager* downloadManager)
{
    auto operation = std::make_unique<DownloadBootstrapperOperation>(url, downloadLocation, checkSums, downloadManager);
    operation->SetCanExecute(true);
    return operation;
}

void SequenceCreator::AppendInstallOperation(OperationsSequence& sequence, ComponentNode* node)
{
    Append(sequence, node, PackageKind::Install, nullptr);
}

void SequenceCreator::AppendDownloadOnlyOperation(OperationsSequence& sequence, ComponentNode* node)
{
    Append(sequence, node, PackageKind::DownloadOnly, nullptr);
}

void SequenceCreator::AppendRepairOperation(OperationsSequence& sequence, ComponentNode* node)
{
    Append(sequence, node, PackageKind::Repair, nullptr);
}

// `product` is null for the product of the run. For an upgraded product it also decides which
// download cache the node's files are looked for in.
void SequenceCreator::AppendRemoveOperation(OperationsSequence& sequence, ComponentNode* node,
                                            const UpgradableProduct* product)
{
    Append(sequence, node, PackageKind::Remove, product);
}

// The one way a node's operation gets into a sequence. The node is changed only at the end, after
// everything that can refuse it, so a node whose operation throws is neither marked nor counted.
void SequenceCreator::Append(OperationsSequence& sequence, ComponentNode* node, PackageKind kind,
                             const UpgradableProduct* product)
{
    DataModel::UnifiedPackageManifest* manifest = node->GetManifest();
    const QString objectId = manifest->GetObjectId();
    // A node can be reached through several parents. The second time is only logged, and the first
    // operation stands, whatever kind the second would have been.
    if (Has(node, OperationStatus::inSequence)) {
        Log::LogWarning(
            QString("'%1' is already added to the operations sequence. No need to add it again.").arg(objectId));
        return;
    }
    // The files of an upgraded product lie in the download cache that product was installed with,
    // which need not be the current one. With the root /cache and the object id "tool", the
    // location is /cache/tool.
    const QString root =
        kind == PackageKind::Remove && product ? product->downloadCacheLocation : downloadCacheLocation;
    const QString location = Core::IO::JoinPath(root, objectId);
    // The Create methods read the same counter for the operation's id, and it moves on only at the
    // end of this method. With the counter at 7, the operation and its assembly record are both
    // "7" and the next node gets "8". Raising it any earlier would part the two.
    const QString id = QString::number(operationCounter);
    // The operation first: a refused one leaves no record behind.
    std::unique_ptr<IOperation> operation;
    AppendTexts texts{};
    // There is no default, so a new kind needs a case here. Without one, a null operation would be
    // stored, and DumpText would then call through it.
    switch (kind) {
    case PackageKind::Install:
        operation = CreateInstallOperation(node, location);
        texts = {OperationStatus::installPlanned | OperationStatus::inSequence,
                 "Install operation for '%1' object is appended to the sequence."};
        break;
    case PackageKind::DownloadOnly:
        operation = CreateDownloadOperation(node, location);
        texts = {OperationStatus::inSequence, "Download operation for '%1' object is appended to the sequence."};
        break;
    case PackageKind::Repair:
        operation = CreateRepairOperation(node, location);
        texts = {OperationStatus::repairPlanned | OperationStatus::inSequence,
                 "Repair operation for '%1' object is appended to the sequence."};
        break;
    case PackageKind::Remove:
        operation = CreateRemoveOperation(node, location, product);
        texts = {OperationStatus::removalPlanned | OperationStatus::inSequence,
                 "Remove operation for '%1' object is appended to the sequence."};
        break;
    }
    // A manifest fetched into a folder of the installer's own is taken from there.
    const QString manifestFolder = QFileInfo(node->GetManifestFilePath()).absolutePath();
    // The values are matched by position, so their order must follow the record's fields. The last
    // one stays null when the manifest lies in the node's usual manifest folder.
    sequence.assemblyData.append({id, node->GetPayloadDirPath(), location, manifest, kind == PackageKind::Remove,
                                  kind == PackageKind::DownloadOnly,
                                  manifestFolder == node->GetManifestDir() ? QString() : manifestFolder});
    if (kind == PackageKind::Remove) {
        Log::LogInfo(QString("Payload dir of '%1' location '%2'.").arg(objectId, node->GetPayloadDirPath()));
    }
    sequence.operations.push_back(std::move(operation));
    // The flags are added to those already there, so a removalPlanned mark set by a walk is kept.
    // From here on, inSequence turns further attempts away.
    node->operationStatus = node->operationStatus | texts.flags;
    Log::LogInfo(QString(texts.appended).arg(objectId));
    ++operationCounter;
}

// Lists the descriptions in the order of the sequence, between two separator lines. It relies on
// the sequence holding no null operation.
QString SequenceCreator::DumpText(const OperationsSequence& sequence)
{
    QString text;
    // An estimate to avoid repeated growth: 128 characters a line, with three lines for the
    // heading and the separators. Ten operations reserve 13 * 128 = 1664 characters; a longer text
    // still fits, as the string grows.
    text.reserve(qsizetype(sequence.operations.size() + 3) * 128);
    QTextStream stream(&text);
    stream << "Operations dump.\n" << Core::dashLineLogSeparator << '\n';
    for (const std::unique_ptr<IOperation>& operation : sequence.operations) {
        stream << operation->GetDescription() << '\n';
    }
    stream << Core::dashLineLogSeparator << '\n';
    // The stream is still alive when `text` is returned, so whatever it holds has to be written
    // out first.
    stream.flush();
    return text;
}

void SequenceCreator::Dump(const OperationsSequence& sequence)
{
    // Built once and logged twice; the two messages differ only in their second argument.
    const QString text = DumpText(sequence);
    Log::Instance().Message(Log::info, true, text);
    Log::Instance().Message(Log::info, false, text);
}

} // namespace ZolvaInstaller::InstallClient
