// The builders of the remove, repair and download-only sequences. The remove
// and repair walks keep the order of a recursive descent but hold their path
// on an explicit stack, so a deep chain needs no deep call stack.
#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "core/user_visible_strings_base.h"
#include "database/db/cache_database.h"
#include "datamodel/documents/package_manifest.h"
#include "datamodel/manifest_reference.h"
#include "datamodel/package/unified_package_manifest.h"
#include "installclient/engine/graph_node.h"
#include "installclient/engine/graph_walk.h"
#include "installclient/installerstate/i_strategy_package.h"
#include "installclient/operations/download_bootstrapper_operation.h"
#include "installclient/operations/protect_location_operations.h"
#include "installclient/operations/session_operations.h"
#include "installclient/operations/update_package_state_operation.h"
#include "installclient/engine/component_data.h"
#include "installclient/package/package.h"
#include "installclient/sequence/sequence_creator.h"
#include "installclient/sequence/sequence_walks.h"

namespace ZolvaInstaller::InstallClient {

using Core::Log;

using namespace SequenceWalks;

namespace {

constexpr const char* DownloadOnlyWithoutBootstrapper =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[DownloadOnlyWithoutBootstrapper]");

} // namespace

void SequenceCreator::StartBuild(ComponentGraph* graph)
{
    if (!graph || !graph->root) {
        throw Core::InvalidOperationException("<SequenceCreator> There is no component graph to build a sequence of.");
    }
    productManifest = graph->root->GetManifest();
    productInstalled = graph->root->IsInstalled();
    // The walks skip nodes marked explored and Append skips nodes marked inSequence, so marks left
    // by an earlier build of the same graph would drop nodes from this one. A graph without a pool
    // is taken as it is.
    if (graph->pool) {
        ResetNodesFlags(*graph->pool);
    }
}

// Removes from the top down: a component's operation is appended when the walk reaches it, before
// those of its children, while the root's own waits until the walk leaves it. With nothing to
// remove, the sequence stays empty and gets no session operations either.
void SequenceCreator::CreateRemoveSequence(OperationsSequence& sequence, ComponentGraph* graph)
{
    StartBuild(graph);
    const auto enter = [](ComponentNode* node) {
        Log::LogInfo(QString("Create remove sequence for node '%1'").arg(ObjectIdOf(node)));
        if (node->explored) {
            Log::LogInfo("Skipping node processing, because it is already explored.");
            return false;
        }
        // Returning false with explored set closes this node to every later path, so its children
        // can only be reached through other parents.
        if (node->GetManifest()->GetPermanent()) {
            Log::LogInfo("The node is permanent. Removing it and all its children is skipped.");
            node->explored = true;
            return false;
        }
        // A shared component goes only when no installed parent stays. Say C has the installed
        // parents A and B and the walk takes B first: at C, A is not planned yet, so C is skipped.
        // Once A is planned and leads to C again, both parents pass and C is appended. That is why
        // explored is not set on this way out.
        for (const Edge<ComponentNode>& parent : node->parents) {
            if (parent.node && parent.node->IsInstalled() &&
                !HasAny(parent.node->operationStatus, OperationStatus::removalPlanned)) {
                Log::LogInfo(QString("Parent node '%1' is installed, but is not added to the remove queue, so the "
                                     "current node is not going to be removed also. Yet.")
                                 .arg(ObjectIdOf(parent.node)));
                return false;
            }
        }
        return true;
    };
    const auto arrive = [&](ComponentNode* node, bool root) {
        if (!enter(node)) {
            return false;
        }
        // A node that is not installed gets no operation, but true is still returned so that the
        // walk goes on to its children.
        if (node->IsInstalled()) {
            // The mark has to be set on arrival, the root included, because the children's parent
            // check reads it. It does not keep the root from being appended later, since Append
            // tests inSequence and not removalPlanned.
            node->operationStatus = node->operationStatus | OperationStatus::removalPlanned;
            if (!root) {
                AppendRemoveOperation(sequence, node, nullptr);
            }
        }
        return true;
    };
    WalkChildrenLastToFirst(
        graph->root, arrive, [](ComponentNode* child, const Edge<ComponentNode>&) { return !child->explored; },
        [&](ComponentNode* node, bool root) {
            if (root && node->IsInstalled()) {
                AppendRemoveOperation(sequence, node, nullptr);
            }
            node->explored = true;
        });
    // Failures of the completing operation are ignored (third argument), and it runs on execute
    // (fourth).
    if (!sequence.operations.empty()) {
        PushFront(sequence, CreatePrepareOperation(removeSessionId, "Preparing removal..."));
        PushBack(sequence, CreateCompleteOperation(removeSessionId, finalizingRemoval, true, true));
    }
    Dump(sequence);
}

// Repairs from the bottom up: a node's operation is appended when the walk leaves it, after its
// children. If the root is not installed there is no walk, and the sequence comes back empty.
void SequenceCreator::CreateRepairSequence(OperationsSequence& sequence, ComponentGraph* graph, Package* package)
{
    StartBuild(graph);
    // The public overload lets a null package through, so this is where it is refused.
    if (!package) {
        throw Core::InvalidOperationException("<SequenceCreator> A repair needs the package of its product.");
    }
    const QString packageCacheFolder = Core::IO::JoinPath(installerCacheLocation, package->GetObjectId());
    const QString databaseLocation = cacheDatabase ? cacheDatabase->GetDbLocation() : QString();
    if (graph->root->IsInstalled()) {
        const auto arrive = [](ComponentNode* node, bool) {
            Log::LogInfo(QString("Create repair sequence for node '%1'").arg(ObjectIdOf(node)));
            if (node->explored) {
                Log::LogInfo("Skipping node processing, because it is already explored.");
                return false;
            }
            // The descend check below already keeps disabled children out; this one also covers
            // the root, which no edge leads to.
            if (node->IsDisabled()) {
                Log::LogInfo(QString("Skipping node '%1', because this node is disabled.").arg(ObjectIdOf(node)));
                node->explored = true;
                return false;
            }
            return true;
        };
        // Neither refusal marks the child explored. A child behind a disabled edge can thus still
        // be repaired through another parent whose edge is enabled. An edge without data counts as
        // enabled.
        const auto descend = [](ComponentNode* child, const Edge<ComponentNode>& edge) {
            if (child->IsDisabled()) {
                Log::LogInfo(QString("Skipping node '%1', because it is disabled.").arg(ObjectIdOf(child)));
                return false;
            }
            if (edge.data && !edge.data->enabled) {
                Log::LogInfo(QString("Skipping node '%1', because the edge is disabled.").arg(ObjectIdOf(child)));
                return false;
            }
            return !child->explored;
        };
        // An installed node is repaired; one that is selected but not installed is installed, so a
        // repair also brings back a component that has gone missing. A node that is neither adds
        // nothing, yet is marked explored like the others.
        WalkChildrenLastToFirst(graph->root, arrive, descend, [&](ComponentNode* node, bool) {
            if (node->IsInstalled()) {
                AppendRepairOperation(sequence, node);
            } else if (node->IsSelected()) {
                AppendInstallOperation(sequence, node);
            }
            node->explored = true;
        });
    }
    // Each PushFront goes ahead of the one before it, so these calls read backwards. The finished
    // order is: state update, prepare, protect, rollback completion, the node operations, repair
    // completion, state update. Moving a PushFront changes that order.
    if (!sequence.operations.empty()) {
        // Without a product manifest there is nobody to ask, and failures on completion are
        // ignored.
        const bool ignoreCompletionFailures =
            !productManifest || productManifest->GetIgnoreCompleteSessionErrors() || ignoreErrors;
        // Carries the rollback session's id and false for runOnExecute, unlike the completion at
        // the end of the sequence.
        PushFront(sequence, CreateCompleteOperation(rollbackSessionId, finalizingRemoval, true, false));
        PushBack(sequence, CreateCompleteOperation(repairSessionId,
                                                   Core::UserVisibleStringsBase::Translate(FinalizingRepair),
                                                   ignoreCompletionFailures, true));
        PushFront(sequence, CreateProtectInstallLocationOperation(
                                repairSessionId, "Protecting installation location...", graph, installerCacheLocation,
                                downloadCacheLocation, databaseLocation, packageCacheFolder));
        PushFront(sequence, CreatePrepareOperation(repairSessionId, "Preparing repair..."));
        PushFront(sequence, CreateStateUpdateOperation(repairSessionId, updatingState, graph->root, package,
                                                       packageCacheFolder, false));
        PushBack(sequence, CreateStateUpdateOperation(repairSessionId, updatingState, graph->root, package,
                                                      packageCacheFolder, true));
    }
    Dump(sequence);
}

// Fills the sequence with the steps of a download-only folder: protect the folder, fetch the
// bootstrapper, then one download per selected node. Installed state plays no part, so a selected
// component is downloaded even if it is already installed.
void SequenceCreator::CreateDownloadSequence(OperationsSequence& sequence, ComponentGraph* graph,
                                             InstallerState::IStrategyPackage* package, const QString& downloadLocation,
                                             Core::DownloadManager::IDownloadManager* downloadManager)
{
    StartBuild(graph);
    QString url;
    QList<DataModel::CheckSum> checkSums;
    const DataModel::PackageManifest* manifest = package ? package->GetManifest() : nullptr;
    if (manifest) {
        // The loop does not stop at the first match: with several bootstrapper includes, the last
        // one decides the address and the checksums.
        for (const std::shared_ptr<DataModel::ManifestReference>& include : manifest->GetIncludes()) {
            if (!include || include->GetType() != DataModel::ManifestType::bootstrapper) {
                continue;
            }
            // An include without a payload names no bootstrapper.
            const QList<DataModel::Payload> payloads = include->GetPayloads();
            url = payloads.isEmpty() ? QString() : payloads.first().GetUrl();
            checkSums = payloads.isEmpty() ? QList<DataModel::CheckSum>() : payloads.first().GetCheckSums();
        }
    }
    // A null package, a package without a manifest and one without a bootstrapper include all
    // arrive here with no address. The throw comes before the first PushBack, so the sequence is
    // still untouched.
    if (url.isEmpty()) {
        // A download-only folder is installed from later by the bootstrapper
        // it carries; a package that gives none cannot make one.
        throw Core::MalformedPackageException(
            Core::UserVisibleStringsBase::Translate(DownloadOnlyWithoutBootstrapper));
    }
    PushBack(sequence, CreateProtectDownloadLocationOperation("Protecting download location...", downloadLocation));
    PushBack(sequence, CreateDownloadBootstrapperOperation(url, downloadLocation, checkSums, downloadManager));
    DFS(graph->root, [&](ComponentNode* node) {
        if (node->IsSelected()) {
            Log::LogInfo(QString("Adding '%1' to download sequence.").arg(ObjectIdOf(node)));
            AppendDownloadOnlyOperation(sequence, node);
        } else {
            Log::LogInfo(QString("'%1' is not selected.").arg(ObjectIdOf(node)));
        }
    });
    // Append has left inSequence on the selected nodes. The graph is reset before it goes back to
    // the caller, whereas the remove and repair builders leave their marks in place.
    if (graph->pool) {
        ResetNodesFlags(*graph->pool);
    }
    Dump(sequence);
}

} // namespace ZolvaInstaller::InstallClient
