/*
 * Runs the prerequisites or the install conditions of the graph's components and turns critical
 * failures into disabled, deselected nodes. Execute gathers the nodes an earlier condition run
 * disabled, collects the results, adds the product-wide ones outside the condition sequence, and
 * disables what fails. Nodes still on the gathered list after that have passed, and are enabled
 * and selected again. Installed components are shielded while failures are applied, and each node
 * remembers which ancestors its failure deselected so that a later pass can restore them.
 */
#include "installclient/engine/filters/prerequisites_filter.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/log/log.h"
#include "installclient/engine/graph_prerequisites.h"
#include "installclient/engine/graph_state.h"
#include "installclient/engine/graph_walk.h"
#include "installclient/engine/selection.h"
#include "prerequisites/disabled_by_downgrade.h"

#include <QSet>

#include <algorithm>
#include <utility>

namespace ZolvaInstaller::InstallClient {

using Core::Log;
using DataModel::PreRequisiteSequence;
using PreRequisiteManager::ExecutedPrerequisites;

namespace {

// The nodes below the root that an earlier run disabled for their install
// condition, children before parents.
QList<ComponentNode*> ConditionDisabledNodes(ComponentGraph& graph)
{
    QList<ComponentNode*> nodes;
    const MarksReset marksReset(graph.pool);
    DFS(graph.root, [&](ComponentNode* node) {
        if (node->disableState == DisableState::disabledByInstallCondition) {
            nodes.append(node);
        }
    });
    return nodes;
}

// While it lives, every installed, selected component reads as disabled, so
// that a deselection neither takes it nor passes through it: in modify mode an
// installed component that is not selected is removed, and a failed check
// must never plan a removal.
class InstalledNodesShield {
public:
    // A null pool shields nothing. Nodes that are disabled already are left out, as the destructor
    // could not give them back their own state.
    explicit InstalledNodesShield(const NodePool* pool)
    {
        if (!pool) {
            return;
        }
        pool->Traverse([this](ComponentNode* node) {
            if (node->IsInstalled() && node->IsSelected() && !node->IsDisabled()) {
                // Written straight into the field, without title or description, since the value
                // stands only until the destructor runs.
                node->disableState = DisableState::disabledByPreRequisite;
                shielded.append(node);
            }
        });
    }
    ~InstalledNodesShield()
    {
        for (ComponentNode* node : shielded) {
            // Every node on the list was enabled when it was taken, so this restores the earlier
            // state without having stored it.
            node->disableState = DisableState::notDisabled;
        }
    }
    // A copy would restore the nodes a second time, possibly while the original still has to
    // shield them.
    InstalledNodesShield(const InstalledNodesShield&) = delete;
    InstalledNodesShield& operator=(const InstalledNodesShield&) = delete;

private:
    QList<ComponentNode*> shielded;
};

// The selected ancestors of a node, nearest first, each once.
QList<ComponentNode*> SelectedAncestors(ComponentNode* node)
{
    // Breadth first over the parent edges. Unselected ancestors are not reported but are still
    // passed through, so a selected node above them is found. The node itself starts in `seen`,
    // which keeps it out of the result even if a path led back to it.
    QList<ComponentNode*> ancestors;
    QSet<ComponentNode*> seen{node};
    QList<ComponentNode*> queue{node};
    // Goes by index because the queue grows inside the loop, and an append may move its storage
    // and invalidate iterators.
    for (qsizetype next = 0; next < queue.size(); ++next) {
        for (const ComponentEdge& edge : queue[next]->parents) {
            if (edge.node && !seen.contains(edge.node)) {
                seen.insert(edge.node);
                queue.append(edge.node);
                if (edge.node->IsSelected()) {
                    ancestors.append(edge.node);
                }
            }
        }
    }
    return ancestors;
}

// Selects again the ancestors that a node's failed install condition
// deselected, top down, and forgets them.
void ReselectDeselectedAncestors(SelectionPass& pass, ComponentNode* node)
{
    // Taking the list out leaves an empty one on the node, so a second call does nothing;
    // ancestors skipped below because they are disabled are forgotten too.
    const QList<ComponentNode*> ancestors = std::exchange(node->deselectedWithInstallCondition, {});
    for (ComponentNode* ancestor : ancestors) {
        if (!ancestor->IsSelected() && !ancestor->IsDisabled()) {
            pass.Select(ancestor, false);
        }
    }
}

// Walks the graph from the root, each node once and before its children, and
// selects every pending node that has an enabled, selected parent when the
// walk reaches it; a pending node leaves the list at its first visit.
void SelectPreviouslyDisabled(ComponentGraph& graph, SelectionPass& pass, const QList<ComponentNode*>& pendingNodes)
{
    QSet<ComponentNode*> pending(pendingNodes.cbegin(), pendingNodes.cend());
    QSet<ComponentNode*> visited;
    QList<ComponentNode*> stack{graph.root};
    WalkCounters& counters = ThreadWalkCounters();
    // Ends as soon as no node is pending, without walking the rest of the graph.
    while (!stack.isEmpty() && !pending.isEmpty()) {
        ComponentNode* node = stack.takeLast();
        ++counters.nodeVisits;
        // A node with several parents can be on the stack more than once, as it is marked at the
        // pop and not at the push. Repeated pops still count as visits.
        if (!node || visited.contains(node)) {
            continue;
        }
        visited.insert(node);
        const DataModel::UnifiedPackageManifest* manifest = node->GetManifest();
        // The walk does not go below a node without manifest, so pending nodes reachable only
        // through it are not selected.
        if (!manifest) {
            continue;
        }
        if (pending.remove(node)) {
            // Looks at the parents' state at this moment. A selection made earlier in the walk can
            // therefore qualify a node further down, whereas a parent selected after the visit
            // comes too late.
            const auto parent = std::find_if(node->parents.cbegin(), node->parents.cend(), [](const ComponentEdge& edge) {
                return edge.node && edge.node->disableState == DisableState::notDisabled && edge.node->IsSelected();
            });
            if (parent != node->parents.cend()) {
                Log::LogInfo(
                    QString("Component '%1' previously disabled by InstallCondition, has selected parent, try to "
                            "select it.")
                        .arg(manifest->GetObjectId()));
                pass.Select(node, false);
            }
        }
        // Pushed in reverse so that the first child is popped first and the children are visited
        // in their declared order.
        for (auto child = node->children.crbegin(); child != node->children.crend(); ++child) {
            if (child->node && !visited.contains(child->node)) {
                stack.append(child->node);
            }
        }
    }
}

} // namespace

PreRequisitesFilter::PreRequisitesFilter(ComponentGraph* graph, MetaVariables::MetaVariablesManager* metaVariables,
                                         Core::InstallMode mode, PreRequisiteSequence sequence,
                                         const DataModel::PreRequisites& prerequisites,
                                         ExecutedPrerequisites* resultsTable,
                                         const PreRequisiteManager::PreRequisiteEnvironment& environment)
    : BaseFilter(graph), mode(mode), sequence(sequence), resultsTable(resultsTable), prerequisites(prerequisites),
      metaVariables(metaVariables), environment(environment)
{
    // One class serves two steps; the name tells them apart.
    stepName = sequence == PreRequisiteSequence::installCondition ? "InstallConditionFilter" : "PreRequisitesFilter";
}

PreRequisitesFilter::~PreRequisitesFilter() = default;

// Does nothing without a root or without variables. The order of the steps matters: earlier
// disables are gathered before new ones are made, and passing nodes are given back only after all
// failures have been applied.
void PreRequisitesFilter::Execute()
{
    ComponentGraph* target = GraphWithRoot();
    if (!target || !metaVariables) {
        return;
    }
    const bool conditions = sequence == PreRequisiteSequence::installCondition;
    QList<ComponentNode*> previouslyDisabled = conditions ? ConditionDisabledNodes(*target) : QList<ComponentNode*>{};

    // Runs before the table writer exists: if this throws, the caller's table is left as it was.
    results = ComponentResults(*target);
    // The caller reads the table also when a later step throws.
    struct TableWriter {
        ~TableWriter()
        {
            // Runs on every way out of the method from here on. It holds a reference to the
            // member, so it copies the results as they stand at the end, including nodes added to
            // an entry while failures are applied.
            if (table) {
                *table = results;
            }
        }
        ExecutedPrerequisites* table;
        const ExecutedPrerequisites& results;
    } tableWriter{resultsTable, results};

    if (!conditions) {
        ExecuteCommonPreRequisites(*target);
    }
    // Shortens the list as a side effect: nodes whose condition still fails are removed, and the
    // remaining ones are those that pass now.
    DisableOnCriticalFailures(*target, previouslyDisabled);
    if (!previouslyDisabled.isEmpty()) {
        GiveBackPassingNodes(*target, previouslyDisabled);
    }
    DumpGraphState(target, false);
}

// For a root disabled by downgrade the components' own prerequisites are not run; a single
// downgrade check takes their place.
ExecutedPrerequisites PreRequisitesFilter::ComponentResults(ComponentGraph& target) const
{
    ComponentNode* root = target.root;
    if (root->disableState != DisableState::disabledByDowngrade) {
        return ExecutePreRequisites(&target, root, mode, sequence, environment);
    }
    const DataModel::UnifiedPackageManifest* manifest = root->GetManifest();
    if (!manifest) {
        throw Core::CoreException("Cannot load manifest.");
    }
    Core::Version version = manifest->GetVersion();
    // Finds the highest version to report, starting from the product's own: with 2.0 in the
    // manifest and 2.1 and 2.3 installed, the result is 2.3. An empty list leaves 2.0.
    for (const Core::Version& higher : root->higherInstalledVersions) {
        if (higher > version) {
            version = higher;
        }
    }
    PreRequisiteManager::PreRequisiteDisabledByDowngrade downgrade(
        prerequisites.GetMessagesMap(), manifest->GetDisplay().GetCurrentLocalizedResource().GetTitle(), version);
    ExecutedPrerequisites downgradeResults = downgrade.Execute(*metaVariables, mode, sequence, {});
    for (PreRequisiteManager::PreRequisiteResult& result : downgradeResults) {
        // Ties the result to the root, because failures are later applied through the nodes an
        // entry names.
        result.PushBackComponentNode(root);
    }
    return downgradeResults;
}

// Merges the product-wide results into those of the components, which the processor also receives.
// A Core::CoreException is logged and swallowed, so the component results stay usable and their
// failures are still applied; other exceptions leave the method.
void PreRequisitesFilter::ExecuteCommonPreRequisites(ComponentGraph& target)
{
    ComponentNode* root = target.root;
    try {
        if (root->metaVariables) {
            const QVariant installDir = root->metaVariables->GetValue(Core::installDirVariableName, false);
            // The literal property has to survive the copy: a literal folder is inserted as
            // written, while an ordinary variable would have its text expanded again.
            if (root->metaVariables->IsLiteral(Core::installDirVariableName)) {
                metaVariables->SetLiteralVariable(Core::installDirVariableName, installDir);
            } else {
                metaVariables->SetVariable(Core::installDirVariableName, installDir, {}, false, false);
            }
        }
        const DataModel::UnifiedPackageManifest* manifest = root->GetManifest();
        const QList<DataModel::Payload> payloads = manifest ? manifest->GetPayloads() : QList<DataModel::Payload>{};
        ExecutedPrerequisites common = PreRequisiteManager::PreRequisiteProcessor::ExecutePreRequisites(
            prerequisites, payloads, *metaVariables, mode, sequence, results, environment);
        MergeNodeResults(results, std::move(common), root);
    } catch (const Core::CoreException& exception) {
        Log::LogError(QString("Exception occured during execution of common prerequisites: '%1'")
                          .arg(exception.GetReason()));
    }
}

// Applies each critical result to the nodes it names. A failure that concerns an installed
// component is charged to the root as well, since the component itself must stay. The shield ends
// with this method, so the later give-back sees installed parents as enabled again.
void PreRequisitesFilter::DisableOnCriticalFailures(ComponentGraph& target, QList<ComponentNode*>& previouslyDisabled)
{
    const InstalledNodesShield shield(target.pool);
    // One pass over the pool at the end, not one per deselected component.
    const MarksReset marksReset(target.pool);
    for (auto entry = results.begin(); entry != results.end(); ++entry) {
        // Results of other types stay in the table but change nothing in the graph.
        if (entry->IsEmpty() || entry->GetId().GetType() != DataModel::PreRequisiteType::critical) {
            continue;
        }
        QList<ComponentNode*> nodes = entry->GetComponentNodes();
        const bool installedFails = std::any_of(nodes.cbegin(), nodes.cend(), [](const ComponentNode* node) {
            return node && node->IsInstalled();
        });
        if (installedFails && !nodes.contains(target.root)) {
            // Deselecting an installed component would remove it; the
            // failure is the product's.
            entry->PushBackComponentNode(target.root);
            // `nodes` is a copy of the entry's list, so the root has to be added to both.
            nodes.append(target.root);
        }
        for (ComponentNode* node : std::as_const(nodes)) {
            if (!node) {
                continue;
            }
            // Caught per node, so that one failing deselection does not keep the remaining nodes
            // and results from being handled.
            try {
                // Must be asked before the disable state: a shielded component reads as disabled
                // and would otherwise land in the branch below.
                if (node->IsInstalled()) {
                    Log::LogInfo(QString("Component '%1' is installed and stays selected although '%2' failed.")
                                     .arg(node->GetObjectId(), entry.key()));
                } else if (node->disableState != DisableState::notDisabled) {
                    // The node is disabled already and fails again, so it keeps its state and must
                    // not be given back.
                    previouslyDisabled.removeAll(node);
                } else {
                    DisableFailingNode(node, *entry);
                }
            } catch (const Core::CoreException& exception) {
                Log::LogError(QString("Exception occured during deselect of node by install condition: '%1'")
                                  .arg(exception.GetReason()));
            }
        }
    }
}

// Expects an enabled node that is not installed. For install conditions it also records which
// ancestors went down with the node. Say A is the parent of B and B the parent of the failing
// node: the ancestors are found as B, A, and if both get deselected they are stored as A, B, the
// order in which they are selected again.
void PreRequisitesFilter::DisableFailingNode(ComponentNode* node,
                                             const PreRequisiteManager::PreRequisiteResult& failure) const
{
    // Disables made in this sequence are not given back by a later condition run, so no ancestors
    // are recorded.
    if (sequence != PreRequisiteSequence::installCondition) {
        Deselect(node);
        node->SetDisableState(DisableState::disabledByPreRequisite, failure.GetTitle(), failure.GetDescription());
        return;
    }
    // Has to be read before the deselection, after which the affected ancestors no longer count as
    // selected.
    const QList<ComponentNode*> ancestors = SelectedAncestors(node);
    // Comes before the disable state is set, since a deselection does not take a node that reads
    // as disabled.
    Deselect(node);
    node->SetDisableState(DisableState::disabledByInstallCondition, failure.GetTitle(), failure.GetDescription());
    node->deselectedWithInstallCondition.clear();
    for (auto ancestor = ancestors.crbegin(); ancestor != ancestors.crend(); ++ancestor) {
        // Ancestors that kept their selection, such as shielded installed ones, are not recorded.
        if (!(*ancestor)->IsSelected()) {
            node->deselectedWithInstallCondition.append(*ancestor);
        }
    }
}

// Works in three rounds: enable all passing nodes, select their recorded ancestors, then select
// the nodes themselves. Enabling everything first matters because a passing node may be the
// ancestor of another, and a disabled ancestor would be skipped.
void PreRequisitesFilter::GiveBackPassingNodes(ComponentGraph& target, const QList<ComponentNode*>& previouslyDisabled)
{
    for (ComponentNode* node : previouslyDisabled) {
        if (const DataModel::UnifiedPackageManifest* manifest = node->GetManifest()) {
            Log::LogInfo(QString("Component '%1' is not blocked by InstallCondition anymore, enable it back.")
                             .arg(manifest->GetObjectId()));
            node->SetDisableState(DisableState::notDisabled, "", "");
        }
    }
    // One pass for the whole give-back: what one selection explored is not
    // walked again by the next.
    SelectionPass pass;
    // An exception ends the remaining selections, but the nodes enabled above stay enabled.
    try {
        for (ComponentNode* node : previouslyDisabled) {
            // Nodes without manifest were not enabled above and are skipped here.
            if (!node->IsDisabled()) {
                ReselectDeselectedAncestors(pass, node);
            }
        }
        // Needs the ancestors selected first, as a node is taken only under an enabled, selected
        // parent.
        SelectPreviouslyDisabled(target, pass, previouslyDisabled);
    } catch (const Core::CoreException& exception) {
        Log::LogError(
            QString("Exception occured during execution of selectPreviouslyDisabledByInstallCondition lambda: '%1'")
                .arg(exception.GetReason()));
    }
}

} // namespace ZolvaInstaller::InstallClient
