// The builder of install and modify sequences: one walk over the graph being
// installed fills the install and removal blocks, then the upgraded installed
// products give the coexistence block. The walks hold their path on explicit
// stacks.
#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "core/user_visible_strings_base.h"
#include "database/db/cache_database.h"
#include "database/session.h"
#include "installclient/engine/graph_walk.h"
#include "installclient/engine/unified_objects_pool.h"
#include "installclient/operations/package_operations.h"
#include "installclient/operations/protect_location_operations.h"
#include "installclient/operations/session_operations.h"
#include "installclient/operations/update_package_state_operation.h"
#include "installclient/package/package.h"
#include "installclient/sequence/sequence_creator.h"
#include "installclient/sequence/sequence_walks.h"
#include "installclient/sequence/upgradable_product.h"

#include <QSet>

namespace ZolvaInstaller::InstallClient {

using Core::Log;
using namespace SequenceWalks;

namespace {

// A node of the install walk: the children before `next` have been looked
// at; the deselected ones wait in `deferred`, last one first.
struct InstallFrame {
    ComponentNode* node;
    qsizetype next;
    QList<ComponentNode*> deferred;
};

} // namespace

void SequenceCreator::CreateModifySequence(OperationsSequence& sequence, ComponentGraph* graph, Package* package)
{
    StartBuild(graph);
    if (!package) {
        throw Core::InvalidOperationException("<SequenceCreator> An installation needs the package of its product.");
    }
    OperationsSequence installBlock;
    OperationsSequence removalBlock;
    OperationsSequence coexistenceBlock;
    // This walk has to come before the traversal of upgradableProducts, because its
    // CheckCoexistence calls are what load the upgraded products and their graphs.
    CreateModifySequence(installBlock, removalBlock, graph, graph->root);

    const QString packageCacheFolder = Core::IO::JoinPath(installerCacheLocation, package->GetObjectId());
    const QString databaseLocation = cacheDatabase ? cacheDatabase->GetDbLocation() : QString();
    ComponentNode* root = graph->root;

    upgradableProducts->Traverse([&](UpgradableProduct* product) {
        // A product without a graph has no nodes to remove, so it gets neither a session id nor
        // operations.
        if (!product->graph) {
            return;
        }
        // The id goes into the member because CreateCoexistenceRemoveSequence frames its
        // operations with the current coexistence session, so it must be set before each call.
        // After the traversal the member keeps the last id generated.
        coexistenceSessionId = StowkeeperCommon::Session::GenerateSessionId();
        CreateCoexistenceRemoveSequence(coexistenceBlock, product);
    });

    if (!removalBlock.operations.empty()) {
        PushFront(removalBlock, CreatePrepareOperation(removeSessionId, "Preparing removal..."));
        PushBack(removalBlock, CreateCompleteOperation(removeSessionId, finalizingRemoval, true, true));
        // Each PushFront lands ahead of the previous one, so this state update, pushed after the
        // prepare operation, ends up first in the block.
        PushFront(removalBlock,
                  CreateStateUpdateOperation(removeSessionId, updatingState, root, package, packageCacheFolder, false));
        // With installs to follow, the state update that runs on execute closes the install block
        // instead, so a run has one of them, after its last completion.
        if (installBlock.operations.empty()) {
            PushBack(removalBlock, CreateStateUpdateOperation(removeSessionId, updatingState, root, package,
                                                              packageCacheFolder, true));
        }
    }
    if (!installBlock.operations.empty()) {
        // The null test comes first so that a missing manifest is not dereferenced; in that case
        // completion failures are ignored.
        const bool ignoreCompletionFailures =
            !productManifest || productManifest->GetIgnoreCompleteSessionErrors() || ignoreErrors;
        // The front of this block is assembled backwards: rollback completion, then protection,
        // then prepare, then possibly a state update. The finished block therefore starts with the
        // state update or prepare and has the rollback completion directly before the first
        // install.
        PushFront(installBlock, CreateCompleteOperation(rollbackSessionId, finalizingRemoval, true, false));
        // An installed product is being modified, not installed.
        const bool modifying = root->IsInstalled();
        PushBack(installBlock, CreateCompleteOperation(installSessionId,
                                                       Core::UserVisibleStringsBase::Translate(
                                                           modifying ? FinalizingModification : FinalizingInstallation),
                                                       ignoreCompletionFailures, true));
        PushFront(installBlock, CreateProtectInstallLocationOperation(
                                    installSessionId, "Protecting installation location...", graph,
                                    installerCacheLocation, downloadCacheLocation, databaseLocation,
                                    packageCacheFolder));
        PushFront(installBlock,
                  CreatePrepareOperation(installSessionId,
                                         modifying ? Core::UserVisibleStringsBase::Translate(PreparingModification)
                                                   : QString("Preparing installation...")));
        // When there are removals, their block already starts with this state update and precedes
        // the installs, so a second one is not added here.
        if (removalBlock.operations.empty()) {
            PushFront(installBlock, CreateStateUpdateOperation(installSessionId, updatingState, root, package,
                                                               packageCacheFolder, false));
        }
        PushBack(installBlock,
                 CreateStateUpdateOperation(installSessionId, updatingState, root, package, packageCacheFolder, true));
    }
    // Runs only once the install block is complete, because the ids found there decide which
    // coexistence removals are converted, and before the splices move the operations out of both
    // blocks.
    ConvertToUnregister(coexistenceBlock, installBlock);
    // The removals end in their own completed session before the installs
    // run: a payload that cannot be had must end the run before them.
    sequence.collectBeforeRunning =
        !installBlock.operations.empty() && (!removalBlock.operations.empty() || !coexistenceBlock.operations.empty());

    // The order of the splices is the order of execution: upgraded products go first, then this
    // product's deselected components, then the installs. The flag above is computed earlier
    // because it depends on which blocks hold operations.
    Splice(sequence, coexistenceBlock);
    Splice(sequence, removalBlock);
    Splice(sequence, installBlock);
    Dump(sequence);
}

// A depth-first walk that appends a node when its frame is popped, hence after its selected
// children. Example: A is selected with children B (selected), C and D (both installed and
// deselected). The install block becomes B, A and the removal block D, C. A node is marked
// explored only after it is appended, so the walk relies on selected nodes not forming a cycle.
void SequenceCreator::CreateModifySequence(OperationsSequence& installBlock, OperationsSequence& removalBlock,
                                           ComponentGraph* graph, ComponentNode* start)
{
    QList<InstallFrame> stack;
    // What the walk does on reaching a node; a selected node is walked on
    // the stack, the others are settled at once.
    const auto arrive = [&](ComponentNode* node) {
        const QString objectId = ObjectIdOf(node);
        Log::LogInfo(QString("Create install sequence for node '%1'").arg(objectId));
        // A component shared by several parents is reached once per parent; this check keeps it
        // from being appended again.
        if (node->explored) {
            Log::LogInfo("Skipping node processing, because it is already explored.");
            return;
        }
        // A disabled node is settled with its whole subtree unvisited from here: it is not
        // installed, and not removed even if it is installed.
        if (node->IsDisabled()) {
            Log::LogInfo(QString("Skipping node '%1', because this node is disabled.").arg(objectId));
            node->explored = true;
            return;
        }
        Log::LogInfo(QString("'%1' is enabled.").arg(objectId));
        if (node->IsSelected()) {
            Log::LogInfo(QString("'%1' is selected.").arg(objectId));
            Log::LogInfo("Working with children for install sequence: left to right.");
            stack.append({node, 0, {}});
            return;
        }
        Log::LogInfo(QString("'%1' is not selected.").arg(objectId));
        if (!node->IsInstalled()) {
            Log::LogInfo(QString("'%1' is not installed. Nothing to do for not installed and not selected nodes.")
                             .arg(objectId));
            return;
        }
        Log::LogInfo(QString("'%1' is installed. Start remove sequence calculation.").arg(objectId));
        CreateRemoveSequenceWithinInstall(removalBlock, node);
    };
    arrive(start);
    while (!stack.isEmpty()) {
        ComponentNode* next = nullptr;
        {
            // The reference is confined to this block because arrive() may append to the stack and
            // move its frames in memory. The index is advanced before leaving, so the frame
            // resumes at the next child when it is on top again.
            InstallFrame& frame = stack.last();
            while (frame.next < frame.node->children.size() && !next) {
                const Edge<ComponentNode>& edge = frame.node->children.at(frame.next++);
                ComponentNode* child = ChildOf(edge);
                // An edge without data counts as enabled. A child behind a disabled edge is
                // neither installed nor removed through this parent.
                if (edge.data && !edge.data->enabled) {
                    Log::LogInfo(QString("Skipping node '%1', because the edge is disabled.").arg(ObjectIdOf(child)));
                } else if (child->IsSelected()) {
                    Log::LogInfo(QString("Child node for install '%1'.").arg(ObjectIdOf(child)));
                    next = child;
                } else {
                    Log::LogInfo(
                        QString("Putting child node to the reversed list for remove '%1'.").arg(ObjectIdOf(child)));
                    frame.deferred.prepend(child);
                }
            }
        }
        if (next) {
            arrive(next);
            continue;
        }
        const InstallFrame done = stack.takeLast();
        // Deselected children never go on the stack: arriving settles them.
        if (!done.deferred.isEmpty()) {
            Log::LogInfo("Working with children for remove sequence: right to left.");
        }
        // By now the selected children have been walked, so components installed beneath them are
        // already explored when a removal walk meets them and are left alone.
        for (ComponentNode* child : done.deferred) {
            Log::LogInfo(QString("Child node for remove '%1'.").arg(ObjectIdOf(child)));
            arrive(child);
        }
        const QString objectId = ObjectIdOf(done.node);
        Log::LogInfo(
            QString("Continue with '%1'. It %2 installed").arg(objectId, done.node->IsInstalled() ? "is" : "is not"));
        AppendInstallOperation(installBlock, done.node);
        done.node->explored = true;
        Log::LogInfo(QString("Create install sequence completed for node '%1'\nCheck coexistence.").arg(objectId));
        // Done for each node appended to the install block; the products it prepares are turned
        // into the coexistence block by the caller afterwards.
        CheckCoexistence(graph, done.node);
    }
}

void SequenceCreator::CreateRemoveSequenceWithinInstall(OperationsSequence& removalBlock, ComponentNode* start)
{
    const auto enter = [&](ComponentNode* node, bool top) {
        Log::LogInfo(QString("Create remove sequence for node '%1'").arg(ObjectIdOf(node)));
        if (IsExploredOrDisabled(node)) {
            return false;
        }
        if (node->GetManifest()->GetPermanent()) {
            Log::LogInfo("The node is permanent. Removing it and all its children is skipped.");
            node->explored = true;
            return false;
        }
        if (!node->IsInstalled()) {
            Log::LogInfo("The node is not installed, no need to remove.");
            node->explored = true;
            return false;
        }
        // The explored flag is left unset here, so the install walk can still append this node
        // when it reaches it.
        if (node->IsSelected()) {
            Log::LogInfo("The node is selected. Will not be removed.");
            return false;
        }
        // The start node was deselected itself and goes without asking its parents; nodes below it
        // must not be held by another installed parent. A refusal does not mark the node explored
        // here, so it can be tried again through a parent that is removed later.
        if (!top && !ParentsAllowRemoval(node)) {
            return false;
        }
        // Appending on entry, not on leaving, places a parent's removal before those of its
        // children. The null product marks the node as one of this product's own components.
        AppendRemoveOperation(removalBlock, node, nullptr);
        return true;
    };
    const auto descend = [](ComponentNode* child, const Edge<ComponentNode>& edge) {
        if (edge.data && !edge.data->enabled) {
            Log::LogInfo(QString("Skipping node '%1', because the edge is disabled.").arg(ObjectIdOf(child)));
            return false;
        }
        return !child->explored;
    };
    WalkChildrenLastToFirst(start, enter, descend, [](ComponentNode* node, bool) { node->explored = true; });
}

// Example: a parent that is not installed, a selected one and one with removalPlanned all let the
// node go; a single installed, deselected parent without that flag holds it. A node without
// parents may be removed.
bool SequenceCreator::ParentsAllowRemoval(ComponentNode* node)
{
    for (const Edge<ComponentNode>& parent : node->parents) {
        if (parent.node && parent.node->IsInstalled() && !parent.node->IsSelected() &&
            !HasAny(parent.node->operationStatus, OperationStatus::removalPlanned)) {
            Log::LogInfo(
                QString("Parent node '%1' is installed, but is not scheduled for removing, so the current node "
                        "is not going to be removed also. Yet.")
                    .arg(ObjectIdOf(parent.node)));
            return false;
        }
    }
    return true;
}

void SequenceCreator::ConvertToUnregister(OperationsSequence& coexistenceBlock, const OperationsSequence& installBlock)
{
    QSet<QString> installed;
    for (const std::unique_ptr<Operations::IOperation>& operation : installBlock.operations) {
        installed.insert(operation->GetObjectId());
    }
    // The list is drained and refilled in order, so a converted operation keeps its place. With A
    // among the installs, "prepare, remove A, remove C, complete" becomes "prepare, unregister A,
    // remove C, complete".
    std::list<std::unique_ptr<Operations::IOperation>> pending;
    pending.swap(coexistenceBlock.operations);
    while (!pending.empty()) {
        std::unique_ptr<Operations::IOperation> operation = std::move(pending.front());
        pending.pop_front();
        if (installed.contains(operation->GetObjectId())) {
            // The id set covers every operation of the install block, session operations included,
            // so a match alone does not prove that this is a removal.
            auto* removal = dynamic_cast<Operations::RemoveOperation*>(operation.get());
            if (!removal) {
                throw Core::InvalidOperationException("Failed to create unregister Operation.");
            }
            // The new operation is constructed before the assignment destroys the removal, so
            // `removal` is valid only during that constructor and must not be kept by it.
            operation = std::make_unique<Operations::UnregisterOperation>(removal);
        }
        coexistenceBlock.operations.push_back(std::move(operation));
    }
}

} // namespace ZolvaInstaller::InstallClient
