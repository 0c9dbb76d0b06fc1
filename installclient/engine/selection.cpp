#include "installclient/engine/selection.h"

#include "core/core_exception.h"
#include "core/log/log.h"
#include "installclient/engine/graph_visibility.h"
#include "installclient/engine/graph_walk.h"

#include <QHash>
#include <QSet>

#include <utility>

namespace ZolvaInstaller::InstallClient {

namespace {

using Core::Log;
using DataModel::DependencyType;

QString IdOf(const ComponentNode* node)
{
    return node->GetObjectId();
}

// The selection changes of one graph entry that can be taken back: nodes
// turned on and nodes deselected, each with the state it had before.
class SelectionJournal {
public:
    void Record(ComponentNode* node) { entries.append({node, node->selectionState}); }
    void TakeBack()
    {
        for (auto entry = entries.crbegin(); entry != entries.crend(); ++entry) {
            entry->first->selectionState = entry->second;
        }
        entries.clear();
    }
    // The nodes whose state the journal holds, in the order they changed.
    QList<ComponentNode*> Nodes() const
    {
        QList<ComponentNode*> nodes;
        nodes.reserve(entries.size());
        for (const auto& entry : entries) {
            nodes.append(entry.first);
        }
        return nodes;
    }

private:
    QList<std::pair<ComponentNode*, qint32>> entries;
};

void SetSelection(ComponentNode* node, qint32 state, SelectionJournal* journal)
{
    if (journal && node->selectionState != state) {
        journal->Record(node);
    }
    node->selectionState = state;
}

bool IsActiveEdge(const ComponentEdge& edge)
{
    return edge.node && edge.data && edge.data->enabled;
}

bool IsSelectedAndEnabled(const ComponentNode* node)
{
    return node->IsSelected() && !node->IsDisabled();
}

// Whether a parent other than `leaving` holds `child` through an enabled edge.
bool HeldByAnotherParent(const ComponentNode* child, const ComponentNode* leaving)
{
    for (const ComponentEdge& edge : child->parents) {
        if (edge.node != leaving && IsActiveEdge(edge) && IsSelectedAndEnabled(edge.node)) {
            return true;
        }
    }
    return false;
}

// Whether the group or product `parent` has a selected child besides `leaving`.
bool HasOtherSelectedChild(const ComponentNode* parent, const ComponentNode* leaving)
{
    for (const ComponentEdge& edge : parent->children) {
        if (edge.node != leaving && IsActiveEdge(edge) && IsSelectedAndEnabled(edge.node)) {
            return true;
        }
    }
    return false;
}

bool IsGroupOrProduct(const ComponentNode* node)
{
    const DataModel::UnifiedPackageManifest* manifest = node->GetManifest();
    return manifest && (manifest->GetGroup() || manifest->GetType() == DataModel::ManifestType::product);
}

void DeselectNodes(ComponentNode* start, SelectionJournal* journal)
{
    struct Frame {
        ComponentNode* node;
        bool inParents = false;
        qsizetype next = 0;
    };
    QList<Frame> stack;
    const auto enter = [&](ComponentNode* node) {
        ++ThreadWalkCounters().nodeVisits;
        if (!node->IsSelected() || node->IsDisabled()) {
            return;
        }
        Log::LogInfo(QString("Deselected node '%1'.").arg(IdOf(node)));
        SetSelection(node, 0, journal);
        stack.append({node});
    };
    if (!start) {
        return;
    }
    enter(start);
    while (!stack.isEmpty()) {
        Frame& frame = stack.last();
        ComponentNode* node = frame.node;
        if (!frame.inParents) {
            if (frame.next == node->children.size()) {
                frame.inParents = true;
                frame.next = 0;
                continue;
            }
            const ComponentEdge& edge = node->children[frame.next++];
            if (!IsActiveEdge(edge) || !IsSelectedAndEnabled(edge.node) || HeldByAnotherParent(edge.node, node)) {
                continue;
            }
            Log::LogInfo(
                QString("Requested deselection of child node '%1', by '%2' node.").arg(IdOf(edge.node), IdOf(node)));
            enter(edge.node); // may grow the stack: `frame` is not used after this
            continue;
        }
        if (frame.next == node->parents.size()) {
            stack.removeLast();
            continue;
        }
        const ComponentEdge& edge = node->parents[frame.next++];
        if (!IsActiveEdge(edge) || !IsSelectedAndEnabled(edge.node)) {
            continue;
        }
        ComponentNode* parent = edge.node;
        if (edge.data->type == DependencyType::required) {
            Log::LogInfo(
                QString("Requested deselection of parent node '%1', by '%2' node.").arg(IdOf(parent), IdOf(node)));
            enter(parent);
        } else if (IsGroupOrProduct(parent) && !HasOtherSelectedChild(parent, node)) {
            Log::LogInfo(QString("Requested deselection of parent group node '%1', by '%2' node.")
                             .arg(IdOf(parent), IdOf(node)));
            enter(parent);
        }
    }
}

// Select with an explicit stack. A frame waits for the outcome of the
// required child it asked for last before it goes on with its next edge.
class Selection {
public:
    Selection(bool skipVisibleRecommended, SelectionJournal* journal, QList<ComponentNode*>* marked = nullptr)
        : skipVisibleRecommended(skipVisibleRecommended), journal(journal), marked(marked)
    {
    }

    void Run(ComponentNode* start)
    {
        Enter(start);
        while (!stack.isEmpty()) {
            Step();
        }
    }

    // The nodes the walk turned from not selected to selected, children
    // before parents.
    const QList<ComponentNode*>& TurnedOn() const { return turnedOn; }

private:
    struct Frame {
        ComponentNode* node;
        QString objectId;
        qsizetype next = 0;
        bool failed = false;
        ComponentNode* requiredChild = nullptr; // asked for, outcome not yet read
    };

    void Enter(ComponentNode* node)
    {
        ++ThreadWalkCounters().nodeVisits;
        const QString objectId = IdOf(node);
        Log::LogInfo(QString("Selection of node '%1'.").arg(objectId));
        if (node->explored) {
            Log::LogInfo(QString("Node '%1' is already explored, skipping.").arg(objectId));
            return;
        }
        node->explored = true;
        if (marked) {
            marked->append(node);
        }
        if (node->IsDisabled()) {
            Log::LogInfo(QString("Node '%1' is disabled, skipping.").arg(objectId));
            return;
        }
        stack.append({node, objectId});
    }

    void Step()
    {
        Frame& frame = stack.last();
        if (frame.requiredChild) {
            if (!frame.requiredChild->IsSelected()) {
                Log::LogInfo(QString("Selection of required child node '%1', by '%2' node failed.")
                                 .arg(IdOf(frame.requiredChild), frame.objectId));
                frame.failed = true;
            }
            frame.requiredChild = nullptr;
        }
        if (frame.next == frame.node->children.size()) {
            Complete();
            return;
        }
        const ComponentEdge edge = frame.node->children[frame.next++];
        if (!edge.node || !edge.data) {
            return;
        }
        ComponentNode* child = edge.node;
        const DependencyData& data = *edge.data;
        const QString childId = IdOf(child);
        const QString parentId = frame.objectId;
        if (data.ignored) {
            Log::LogInfo(QString("Selection of child node '%1', by '%2' node skipped, because dependency is ignored.")
                             .arg(childId, parentId));
            return;
        }
        if (!data.enabled || child->IsDisabled()) {
            if (data.type == DependencyType::required) {
                Log::LogInfo(QString("Selection of required child node '%1', by '%2' node skipped, because "
                                     "dependency/node is disabled.")
                                 .arg(childId, parentId));
                frame.failed = true;
            } else {
                Log::LogInfo(QString("Selection of child node '%1', by '%2' node skipped, because dependency/node is "
                                     "disabled.")
                                 .arg(childId, parentId));
            }
            return;
        }
        const bool visible = IsEdgeVisible(data, *child);
        switch (data.type) {
        case DependencyType::required:
            Log::LogInfo(QString("Requested selection of required node '%1', by '%2' node.").arg(childId, parentId));
            frame.requiredChild = child;
            Enter(child); // may grow the stack: `frame` is not used after this
            return;
        case DependencyType::recommended:
            if (visible && skipVisibleRecommended) {
                Log::LogInfo(QString("Recommended dependency to '%1' from '%2' is visible, and skipped by "
                                     "skipSelectionOfVisibleRecommendedDependencies.")
                                 .arg(childId, parentId));
                return;
            }
            Log::LogInfo(QString("Requested selection of recommended node '%1', by '%2' node.").arg(childId, parentId));
            Enter(child);
            return;
        case DependencyType::optional:
            if (visible) {
                Log::LogInfo(QString("Optional dependency to '%1' from '%2' is visible, skipping.").arg(childId, parentId));
                return;
            }
            Log::LogInfo(QString("Requested selection of optional node '%1', by '%2' node.").arg(childId, parentId));
            Enter(child);
            return;
        }
    }

    // A required child selected when it was asked for may have been
    // deselected since, by a mutually exclusive peer selected later in the
    // walk; the node's outcome follows its children's states now.
    static bool RequiredChildLost(const Frame& frame)
    {
        for (const ComponentEdge& edge : frame.node->children) {
            if (edge.node && edge.data && !edge.data->ignored && edge.data->enabled && !edge.node->IsDisabled() &&
                edge.data->type == DependencyType::required && !edge.node->IsSelected()) {
                Log::LogInfo(QString("Selection of required child node '%1', by '%2' node failed.")
                                 .arg(IdOf(edge.node), frame.objectId));
                return true;
            }
        }
        return false;
    }

    void Complete()
    {
        const Frame frame = stack.takeLast();
        ComponentNode* node = frame.node;
        const bool selected = !frame.failed && !RequiredChildLost(frame);
        if (selected) {
            if (!node->IsSelected()) {
                turnedOn.append(node);
            }
            SetSelection(node, 1, journal);
        } else if (node->IsSelected()) {
            // Selected before, it cannot stay so: what only it held and
            // what requires it go with it.
            DeselectNodes(node, journal);
        }
        Log::LogInfo(QString("Selection of '%1' node completed, selection state is '%2'")
                         .arg(frame.objectId, selected ? "Selected" : "Not Selected"));
        if (!selected) {
            return;
        }
        const QList<ComponentNode*> peers = node->mutuallyExclusiveNodes;
        if (peers.isEmpty()) {
            return;
        }
        const QString group = node->GetManifest()->GetMutuallyExclusiveGroup();
        // The first member of a group this walk selects deselects all its
        // peers; after that only the member this walk selected last can be
        // selected among them, so a group of N costs N, not N squared.
        auto known = groups.find(group);
        if (known != groups.end() && known->members.contains(node)) {
            ComponentNode* previous = std::exchange(known->holder, node);
            if (previous && previous != node) {
                DeselectPeer(previous, frame.objectId, group);
            }
            return;
        }
        GroupState state{QSet<ComponentNode*>(peers.cbegin(), peers.cend()), node};
        state.members.insert(node);
        for (ComponentNode* peer : peers) {
            if (peer && peer != node) {
                DeselectPeer(peer, frame.objectId, group);
            }
        }
        groups.insert(group, std::move(state));
    }

    void DeselectPeer(ComponentNode* peer, const QString& selectedId, const QString& group)
    {
        if (!peer->IsSelected() || peer->IsDisabled()) {
            return;
        }
        DeselectNodes(peer, journal);
        Log::LogInfo(QString("Deselect '%1' because '%2' is selected from the mutually exclusive group '%3'.")
                         .arg(IdOf(peer), selectedId, group));
    }

    // A mutually exclusive group as this walk has seen it: its members and
    // the one it selected last.
    struct GroupState {
        QSet<ComponentNode*> members;
        ComponentNode* holder = nullptr;
    };
    QHash<QString, GroupState> groups;

    bool skipVisibleRecommended;
    SelectionJournal* journal;
    QList<ComponentNode*>* marked;
    QList<Frame> stack;
    QList<ComponentNode*> turnedOn;
};

// Whether a selected, enabled parent holds the node through an enabled edge.
bool IsHeld(const ComponentNode* node)
{
    return HeldByAnotherParent(node, nullptr);
}

// Nodes a walk turned on below a node whose own selection then failed are
// held by nothing; they go back off, with what only they held.
void TakeBackUnheld(const QList<ComponentNode*>& turnedOn, const ComponentNode* entry, SelectionJournal* journal)
{
    for (auto node = turnedOn.crbegin(); node != turnedOn.crend(); ++node) {
        if (*node != entry && (*node)->IsSelected() && !(*node)->IsDisabled() && !IsHeld(*node)) {
            Log::LogInfo(
                QString("Selection of '%1' is taken back, no selected component holds it.").arg(IdOf(*node)));
            DeselectNodes(*node, journal);
        }
    }
}

} // namespace

void Select(ComponentNode* node, bool skipSelectionOfVisibleRecommendedDependencies)
{
    if (node) {
        Selection(skipSelectionOfVisibleRecommendedDependencies, nullptr).Run(node);
    }
}

void Select(ComponentGraph& graph, ComponentNode* node, bool skipSelectionOfVisibleRecommendedDependencies)
{
    (void)graph; // the marks to clear are the ones the selection set
    SelectionPass pass;
    pass.Select(node, skipSelectionOfVisibleRecommendedDependencies);
}

SelectionPass::~SelectionPass()
{
    for (ComponentNode* node : marked) {
        node->explored = false;
    }
}

void SelectionPass::Select(ComponentNode* node, bool skipSelectionOfVisibleRecommendedDependencies)
{
    if (!node) {
        return;
    }
    const bool wasSelected = node->IsSelected();
    const qsizetype firstMark = marked.size();
    SelectionJournal journal;
    Selection selection(skipSelectionOfVisibleRecommendedDependencies, &journal, &marked);
    try {
        selection.Run(node);
        if (node->IsSelected()) {
            // What is taken back was found selectable: a later selection of
            // the pass that reaches it walks it again rather than reading
            // its mark as a failure.
            SelectionJournal takenBack;
            TakeBackUnheld(selection.TurnedOn(), node, &takenBack);
            for (ComponentNode* deselected : takenBack.Nodes()) {
                deselected->explored = false;
            }
            return;
        }
    } catch (...) {
        journal.TakeBack();
        ForgetMarksSince(firstMark);
        throw;
    }
    // Every change of the failed call is taken back, and so are its marks:
    // a node it explored is not settled for the next selection of the pass.
    journal.TakeBack();
    ForgetMarksSince(firstMark);
    if (wasSelected) {
        // Its own outcome stands: deselected, with what that brings.
        DeselectNodes(node, nullptr);
    }
}

void SelectionPass::ForgetMarksSince(qsizetype first)
{
    for (qsizetype index = first; index < marked.size(); ++index) {
        marked[index]->explored = false;
    }
    marked.resize(first);
}

void Deselect(ComponentNode* node)
{
    DeselectNodes(node, nullptr);
}

void Deselect(ComponentGraph& graph, ComponentNode* node)
{
    // The deselection walk sets no marks, so there are none to clear: its
    // cost follows the nodes it changes, not the pool's size.
    (void)graph;
    DeselectNodes(node, nullptr);
}

void Deselect(ComponentGraph* own, ComponentGraph* other, ComponentNode* node)
{
    if (!own || !other || !node) {
        return;
    }
    const MarksReset reset(own->pool);
    const DataModel::UnifiedPackageManifest* manifest = nullptr;
    try {
        manifest = node->GetManifest();
    } catch (const Core::CoreException&) {
    }
    if (!manifest) {
        Log::LogWarning(
            QString("Can't load manifest: '%1' during coexistence deselection.").arg(node->GetManifestFilePath()));
        return;
    }
    for (const ComponentEdge& edge : node->parents) {
        if (!edge.data || !edge.node || !edge.node->IsSelected()) {
            continue;
        }
        if (other->pool) {
            other->pool->Traverse(manifest->GetId(), edge.data->versionRange, [&](ComponentNode* satisfying) {
                if (IsSelectedAndEnabled(satisfying)) {
                    edge.data->enabled = false;
                    edge.data->ignored = true;
                }
            });
        }
        if (!edge.data->enabled || edge.data->ignored) {
            continue;
        }
        const QString rangeText = edge.data->versionRange.ToString();
        QString text;
        try {
            const DataModel::UnifiedPackageManifest* parentManifest = edge.node->GetManifest();
            if (!parentManifest) {
                throw Core::CoreException("Cannot load manifest.");
            }
            text = QString("Can't resolve required dependency of node with id: '%1' and version: '%2' to node with "
                           "id: '%3' and version: '%4'")
                       .arg(parentManifest->GetId(), parentManifest->GetVersion().ToString(), manifest->GetId(),
                            rangeText);
        } catch (const Core::CoreException&) {
            text = QString("Can't resolve required dependency to node with id: '%1' and version: '%2'")
                       .arg(manifest->GetId(), rangeText);
        }
        if (edge.data->type == DependencyType::required) {
            Log::LogWarning(text);
        }
    }
    DeselectNodes(node, nullptr);
}

} // namespace ZolvaInstaller::InstallClient
