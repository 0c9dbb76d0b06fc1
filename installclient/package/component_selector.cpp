/*
 * Changes which nodes of a component graph are selected. The selection calls check the graph, lock
 * it and find nodes in its pool; the free functions Select and Deselect and SelectionPass change
 * the nodes, while the code here adds the walks to parents and children, which all go through
 * WalkOnce. TryToDeselect first gathers the dependent parents and then either reports them by
 * signal or calls Deselect. Locked methods call each other, as Select does with SelectParents, so
 * one thread must be able to take the graph's lock again while holding it.
 */
#include "installclient/package/component_selector.h"

#include "core/log/log.h"
#include "core/version_range.h"
#include "datamodel/manifest.h"
#include "installclient/engine/graph_visibility.h"
#include "installclient/engine/selection.h"
#include "installclient/package/worker_guard_p.h"

#include <QSet>

#include <climits>
#include <utility>

namespace ZolvaInstaller::InstallClient {

using Core::Log;
using DataModel::DependencyType;

namespace {

ComponentNode* FindExact(const NodePool& pool, const Index& index)
{
    const auto& [id, version, language] = index;
    return pool.FindObject(id, version, language);
}

// The node's key in the facade's form (loads its manifest).
Index IndexOf(const ComponentNode& node)
{
    ObjectIndex index = node.GetIndex();
    return {std::move(index.id), std::move(index.version), std::move(index.language)};
}

bool InMutuallyExclusiveGroup(const ComponentNode* node)
{
    const DataModel::UnifiedPackageManifest* manifest = node->GetManifest();
    // A node without a manifest counts as being in no group.
    return manifest && !manifest->GetMutuallyExclusiveGroup().isEmpty();
}

// Every version an id may have, both ends included.
const Core::VersionRange& AnyVersion()
{
    static const Core::VersionRange range(
        Core::Version(), Core::Version(INT_MAX, INT_MAX, INT_MAX, INT_MAX, QString(), QString()), true, true);
    return range;
}

// Depth-first over the edge lists that `edgesOf` gives (taken once per node,
// as a copy), entering each node once, with an explicit stack (graphs may be
// deep). `enter(node)` is called on a node's first arrival and tells whether
// to walk on from it; `follow(node, edge, edgeCount)` is called for each edge
// of a node walked from, in order, and names the node to arrive at next
// (null: none).
template <class EdgesOf, class Follow, class Enter>
void WalkOnce(ComponentNode* start, EdgesOf&& edgesOf, Follow&& follow, Enter&& enter)
{
    // `next` is the index of the edge to follow next; once it equals the number of edges, the node
    // is done and its frame is dropped.
    struct Frame {
        ComponentNode* node;
        QList<ComponentEdge> edges;
        qsizetype next;
    };
    QSet<ComponentNode*> entered;
    QList<Frame> stack;
    const auto arrive = [&](ComponentNode* node) {
        if (!node || entered.contains(node)) {
            return;
        }
        // Marked before `enter` is asked, so a cycle ends and a node that `enter` refused is not
        // asked about again. A node that `follow` held back is not marked and may still be reached
        // over another edge.
        entered.insert(node);
        ++ThreadSelectorNodeVisits();
        if (enter(node)) {
            stack.append({node, edgesOf(node), 0});
        }
    };
    // Example: A has the parents B and C, and both have the parent D. The walk enters A, B, D, C.
    // The edge from C to D is still passed to `follow`, but D is not entered again, so the visit
    // counter rises by 4.
    arrive(start);
    while (!stack.isEmpty()) {
        Frame& frame = stack.last();
        if (frame.next == frame.edges.size()) {
            stack.removeLast();
            continue;
        }
        // The edge is copied and `next` advanced first, because arriving may append to `stack` and
        // move its frames, which leaves `frame` dangling. `as_const` keeps the index access from
        // detaching the shared list.
        const ComponentEdge edge = std::as_const(frame.edges)[frame.next++];
        arrive(follow(frame.node, edge, frame.edges.size())); // `frame` is not used after this
    }
}

const auto parentsOf = [](const ComponentNode* node) { return node->parents; };

// The parents of a node that count against deselecting it, gathered over its
// whole ancestry; each ancestor is walked once.
class DependentParents {
public:
    explicit DependentParents(const QList<Index>& ignored) : ignored(ignored) {}

    void Gather(ComponentNode* start)
    {
        WalkOnce(
            start, parentsOf,
            [this](ComponentNode*, const ComponentEdge& edge, qsizetype) -> ComponentNode* {
                ComponentNode* parent = edge.node;
                if (!parent) {
                    return nullptr;
                }
                const DataModel::UnifiedPackageManifest* manifest = parent->GetManifest();
                // An edge that is not enabled ends the way up here, though the same parent can
                // still be reached over an enabled edge.
                if (!manifest || !edge.data || !edge.data->enabled) {
                    return nullptr;
                }
                // Called for each edge rather than once per parent, since a parent may be reached
                // over edges of different types. The type is that of the edge just followed: if P
                // only recommends the start node but G requires P, G is counted as required.
                Count(*parent, *manifest, edge.data->type);
                // Returned even when Count left the parent out, so a selected node above an
                // unselected or invisible one is still found.
                return parent;
            },
            [](ComponentNode*) { return true; });
    }

    QList<Index> required;
    QList<Index> recommendedAndOptional;

private:
    void Count(const ComponentNode& parent, const DataModel::UnifiedPackageManifest& manifest, DependencyType type)
    {
        if (parent.IsDisabled() || !parent.IsSelected() || manifest.GetType() == DataModel::ManifestType::product ||
            !IsNodeVisible(&parent)) {
            return;
        }
        const Index index = IndexOf(parent);
        if (ignored.contains(index)) {
            return;
        }
        // An index stands in at most one list, and required wins in either order: a parent first
        // met over a recommended edge moves to `required` when a required edge follows, and a
        // recommended edge met after a required one adds nothing.
        if (type == DependencyType::required) {
            if (!required.contains(index)) {
                required.append(index);
            }
            recommendedAndOptional.removeAll(index);
        } else if (!required.contains(index) && !recommendedAndOptional.contains(index)) {
            recommendedAndOptional.append(index);
        }
    }

    // Held by reference, so the caller's list must outlive this object.
    const QList<Index>& ignored;
};

} // namespace

qint64& ThreadSelectorNodeVisits()
{
    // One counter for each thread, so walks on other threads do not disturb it. The returned
    // reference lets a caller reset it as well as read it.
    thread_local qint64 visits = 0;
    return visits;
}

ComponentSelector::ComponentSelector(QObject* parent) : QObject(parent) {}

void ComponentSelector::Select(ComponentGraph* graph, const Index& nodeToSelect, const QList<Index>& parentsToSelect)
{
    const QString objectId = ObjectIdOf(nodeToSelect);
    Log::LogInfo(QString("Requested selection of component node '%1'.").arg(objectId));
    if (!graph || !graph->root || !graph->pool) {
        Log::LogError(QString("Can't select component node '%1', because graph is broken.").arg(objectId));
        return;
    }
    const auto hold = LockGraph(graph);
    ComponentNode* node = FindExact(*graph->pool, nodeToSelect);
    if (!node) {
        Log::LogError(QString("Failed to find component node '%1' in nodes pool.").arg(objectId));
        return;
    }
    if (!node->IsSelected()) {
        RunGuarded(
            [&] {
                // Qualified because the member Select hides the free function of the same name.
                InstallClient::Select(*graph, node, false);
                // The request may leave the node unselected; the parents, the root and the
                // callback are then skipped, but the signal below is still sent.
                if (!node->IsSelected()) {
                    return;
                }
                SelectParents(graph, node, parentsToSelect, false);
                if (!graph->root->IsSelected()) {
                    InstallClient::Select(*graph, graph->root, true);
                }
                // Selecting the product may have preferred another member of
                // the node's group.
                if (InMutuallyExclusiveGroup(node) && !node->IsSelected()) {
                    InstallClient::Select(*graph, node, false);
                }
                // Runs with the graph still locked and inside the guard, and only when this call
                // has selected a node that was not selected before.
                if (afterSelection) {
                    afterSelection(*graph);
                }
            },
            [&](const QString& reason) {
                Log::LogError(QString("Exception occured during selection of node '%1': '%2'").arg(objectId, reason));
            });
    }
    // Sent also when the node was already selected or its selection threw, so a receiver cannot
    // take it as proof of a change.
    emit ComponentsSelectionChanged();
}

void ComponentSelector::SelectParents(ComponentGraph* graph, ComponentNode* node, const QList<Index>& parentsToSelect,
                                      bool selectEveryParent)
{
    if (!graph || !graph->root || !node) {
        return;
    }
    const auto hold = LockGraph(graph);
    if (!node->IsSelected()) {
        return;
    }
    // The parent lists are copies: selecting may change them. One pass: a
    // parent's selection does not walk again what a lower one walked.
    SelectionPass pass;
    WalkOnce(
        node, parentsOf,
        [&](ComponentNode*, const ComponentEdge& edge, qsizetype parentEdges) -> ComponentNode* {
            ComponentNode* parent = edge.node;
            if (!parent) {
                return nullptr;
            }
            // The root is left to the callers. Example: a node has edges to P and Q, neither
            // selected, and only P is listed. P is selected and the walk goes on above it; Q is
            // skipped along with what lies above it. With a single parent edge no listing is
            // needed.
            if (parent != graph->root && !parent->IsDisabled() && !parent->IsSelected() &&
                (parentEdges == 1 || selectEveryParent || parentsToSelect.contains(IndexOf(*parent)))) {
                pass.Select(parent, false);
            }
            // Upward only through selected parents.
            return parent->IsSelected() ? parent : nullptr;
        },
        [](ComponentNode*) { return true; });
}

void ComponentSelector::SelectAll(ComponentGraph* graph, bool syncMode)
{
    Log::LogInfo("Requested selection of all component nodes.");
    if (!graph || !graph->root || !graph->pool) {
        Log::LogError("Can't select all component nodes, because graph is broken.");
        return;
    }
    const auto hold = LockGraph(graph);
    // A node whose selection throws is logged and its children are skipped;
    // the walk goes on with its next sibling. One pass: what one node's
    // selection walked is not walked again for the nodes below it.
    SelectionPass pass;
    WalkOnce(
        graph->root, [](const ComponentNode* node) { return node->children; },
        [](ComponentNode*, const ComponentEdge& edge, qsizetype) { return edge.node; },
        [&](ComponentNode* node) {
            // Selection happens on entry, so a node's own turn comes before the walk reaches its
            // children.
            return RunGuarded([&] { pass.Select(node, false); },
                              [](const QString& reason) {
                                  Log::LogError(
                                      QString("Exception occured during selection of all nodes: '%1'").arg(reason));
                              });
        });
    if (!syncMode) {
        emit ComponentsSelectionChanged();
    }
}

bool ComponentSelector::SelectByList(ComponentGraph* graph, const QList<QString>& nodesToSelect,
                                     QList<QString>& notSelectedComponents, bool deselectRoot)
{
    Log::LogInfo(QString("Requested selection of component nodes with ids: '%1'.").arg(nodesToSelect.join(",")));
    if (!graph || !graph->root || !graph->pool) {
        Log::LogError("Can't select component nodes by list, because graph is broken.");
        return false;
    }
    const auto hold = LockGraph(graph);
    // Tested before the root is deselected; otherwise an empty list would clear the selection it
    // is meant to keep.
    if (nodesToSelect.isEmpty()) {
        Log::LogWarning("List of nodes to select is empty, keep previous selection.");
        return true;
    }
    if (deselectRoot) {
        InstallClient::Deselect(*graph, graph->root);
    }
    bool allFound = true;
    bool anySelected = false;
    const QList<DependencyType> anyType{DependencyType::required, DependencyType::recommended,
                                        DependencyType::optional};
    // An unknown id does not stop the loop. For the ids a and x with x unknown, a is selected, x
    // is added to `notSelectedComponents`, and the result is false without the closing step that
    // selects the root. Nothing is guarded here, so an exception goes to the caller and the
    // remaining ids are not handled.
    for (const QString& id : nodesToSelect) {
        ComponentNode* node = graph->pool->FindObject(id, AnyVersion());
        if (!node) {
            notSelectedComponents.append(id);
            Log::LogError(QString("Failed to find component node with id: '%1' in nodes pool.").arg(id));
            allFound = false;
            continue;
        }
        InstallClient::Select(*graph, node, false);
        anySelected = node->IsSelected() || anySelected;
        // No list of wanted parents exists here, so a node that is not visible at the top level
        // gets every parent that is not disabled.
        if (!IsTopLevelVisibleNode(graph, node->GetIndex(), anyType)) {
            SelectParents(graph, node, {}, true);
        }
        // Selecting the parents may have preferred another member of the group, so the requested
        // node is selected once more.
        if (InMutuallyExclusiveGroup(node) && !node->IsSelected()) {
            InstallClient::Select(*graph, node, false);
        }
    }
    if (!allFound) {
        return false;
    }
    if (anySelected && !graph->root->IsSelected()) {
        InstallClient::Select(*graph, graph->root, true);
    }
    return true;
}

QList<std::pair<QString, DisableState>> ComponentSelector::DisabledAmong(const ComponentGraph* graph,
                                                                          const QList<QString>& ids)
{
    QList<std::pair<QString, DisableState>> disabled;
    for (const QString& id : ids) {
        const ComponentNode* node = graph->pool->FindObject(id, AnyVersion());
        // Ids not found are passed over, as is a disabled node that is selected. The graph and its
        // pool are used unchecked and without a lock, so both must be valid.
        if (node && node->IsDisabled() && !node->IsSelected()) {
            disabled.append({id, node->disableState});
        }
    }
    return disabled;
}

void ComponentSelector::Deselect(ComponentGraph* graph, const Index& nodeToDeselect)
{
    const QString objectId = ObjectIdOf(nodeToDeselect);
    Log::LogInfo(QString("Requested deselection of component node '%1'.").arg(objectId));
    if (!graph || !graph->pool) {
        Log::LogError(QString("Can't deselect component node '%1', because graph is broken.").arg(objectId));
        return;
    }
    const auto hold = LockGraph(graph);
    ComponentNode* node = FindExact(*graph->pool, nodeToDeselect);
    if (!node) {
        Log::LogError(QString("Failed to find component node '%1' in nodes pool.").arg(objectId));
        return;
    }
    RunGuarded([&] { InstallClient::Deselect(*graph, node); },
               [&](const QString& reason) {
                   Log::LogError(
                       QString("Exception occured during deselection of node '%1': '%2'").arg(objectId, reason));
               });
    emit ComponentsSelectionChanged();
}

void ComponentSelector::TryToDeselect(ComponentGraph* graph, const Index& nodeToDeselect,
                                      const QList<Index>& parentsToIgnore)
{
    if (!graph || !graph->pool) {
        return;
    }
    const auto hold = LockGraph(graph);
    RunGuarded(
        [&] {
            DependentParents parents(parentsToIgnore);
            // A node that is not found leaves both lists empty, so the call goes on to Deselect,
            // which logs the error.
            if (ComponentNode* node = FindExact(*graph->pool, nodeToDeselect)) {
                parents.Gather(node);
            }
            if (!parents.required.isEmpty() || !parents.recommendedAndOptional.isEmpty()) {
                // The node stays selected here; the receiver gets both lists and can call Deselect
                // itself.
                emit ComponentsDeselectionTried(nodeToDeselect, parents.required, parents.recommendedAndOptional);
                return;
            }
            Deselect(graph, nodeToDeselect);
        },
        [&](const QString& reason) {
            Log::LogError(QString("Exception occured during try to deselect of node '%1': '%2'")
                              .arg(ObjectIdOf(nodeToDeselect), reason));
        });
}

} // namespace ZolvaInstaller::InstallClient
