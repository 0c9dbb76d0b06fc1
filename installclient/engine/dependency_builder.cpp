/*
 * Turns the dependency lists of manifests into parent and child edges between the nodes of a pool.
 * Run enters the start node and then calls Step until the stack is empty. Each step either links
 * one dependency of the top node and enters the child at once, or completes the node and pops it,
 * so children are complete before their parents. Added edges, cleared `unreached` flags and linked
 * nodes are listed as they arise, and Run uses these lists to take the changes back when an
 * exception from any depth reaches it.
 */
#include "installclient/engine/dependency_builder.h"

#include "core/core_exception.h"
#include "core/log/log.h"
#include "core/user_visible_strings_base.h"
#include "installclient/engine/graph_walk.h"

#include <QHash>
#include <QStringList>

namespace ZolvaInstaller::InstallClient {

namespace {

using Core::Log;

// What the user reads when no component of the package answers a required
// dependency: the missing id, its version range and who needs it.
constexpr const char* MissingRequiredDependency = QT_TRANSLATE_NOOP(
    "UserVisibleStrings", "[MissingRequiredDependency|Dependency[%1]|Version[%2]|Component[%3]]");

// One build, depth first with an explicit stack. Everything it changes in
// the pool is recorded, so that a build that throws can take it back.
class Build {
public:
    explicit Build(NodePool& pool) : pool(pool) {}

    void Run(ComponentNode* start)
    {
        try {
            Arrive(start);
            while (!stack.isEmpty()) {
                Step();
            }
        } catch (...) {
            Undo();
            throw;
        }
    }

private:
    // One node on the current path; `next` is the index of the dependency to link when control
    // comes back to it.
    struct Frame {
        ComponentNode* node;
        QString objectId;
        QList<DataModel::Dependency> dependencies;
        qsizetype next = 0;
    };

    // Whatever member of the CoreException family the load throws leaves here as a plain
    // CoreException with the same reason, after the reason was logged for the user.
    static QString OwnObjectId(ComponentNode* node)
    {
        try {
            const DataModel::UnifiedPackageManifest* manifest = node->GetManifest();
            if (!manifest) {
                throw Core::CoreException("Cannot load manifest.");
            }
            return manifest->GetObjectId();
        } catch (const Core::CoreException& e) {
            Log::LogUserInterfaceError(e.GetReason());
            throw Core::CoreException(e.GetReason());
        }
    }

    // Reaching a node: the start, or a child an edge was just built to.
    void Arrive(ComponentNode* node)
    {
        // Only the start node can be null here, since Step returns or throws before entering a
        // missing child.
        if (!node) {
            throw Core::ArgumentException("Null argument passed to build deps.");
        }
        ++ThreadWalkCounters().nodeVisits;
        const QString objectId = OwnObjectId(node);
        // A node still on the stack is its own ancestor. It is not yet marked explored, so without
        // this test a cycle would push frames without end.
        if (const auto onPath = pathPosition.constFind(node); onPath != pathPosition.constEnd()) {
            ThrowCycle(*onPath, objectId);
        }
        // With A needing B and C, and both needing D, D is linked below B. The edge from C to D is
        // still added, but D's own dependencies are not linked twice.
        if (node->explored || node->dependenciesLinked) {
            Log::LogInfo(QString("'%1' already processed.").arg(objectId));
            return;
        }
        // Only flags that this build clears are recorded, so Undo leaves nodes reached by earlier
        // builds alone.
        if (node->unreached) {
            node->unreached = false;
            reachedNow.append(node);
        }
        Log::LogInfo(QString("Processing dependencies of '%1'.").arg(objectId));
        // The size before the append is the index the new frame gets; ThrowCycle relies on this.
        pathPosition.insert(node, stack.size());
        stack.append({node, objectId, node->GetManifest()->GetDependencies()});
    }

    // Links the next dependency of the node on top, or completes the node.
    void Step()
    {
        Frame& frame = stack.last();
        if (frame.next == frame.dependencies.size()) {
            Complete();
            return;
        }
        // The index advances before the child is entered, so returning to this frame continues
        // with the following dependency.
        const DataModel::Dependency dependency = frame.dependencies[frame.next++];
        ComponentNode* parent = frame.node;
        const QString parentId = frame.objectId; // `frame` may move when the stack grows
        const QString rangeText = dependency.GetVersion().ToString();
        Log::LogInfo(QString("Dependency. Id: '%1', version '%2'.").arg(dependency.GetId(), rangeText));
        ComponentNode* child = pool.FindObject(dependency.GetId(), dependency.GetVersion());
        if (!child) {
            if (dependency.GetType() == DataModel::DependencyType::required) {
                Log::LogUserInterfaceError(Core::UserVisibleStringsBase::Translate(MissingRequiredDependency)
                                               .arg(dependency.GetId(), rangeText, parentId));
                throw Core::UnsatisfiedDependencyException(
                    QString("Unsatisfied dependency: '%1' version '%2' is required for '%3', but is not found!")
                        .arg(dependency.GetId(), rangeText, parentId));
            }
            Log::LogWarning(QString("Warning! Unsatisfied recommended or optional dependency: '%1' version '%2' for '%3'")
                                .arg(dependency.GetId(), rangeText, parentId));
            // The node stays on top, and the next step goes on with its next dependency.
            return;
        }
        Log::LogInfo(QString("Found '%1'").arg(child->GetManifest()->GetObjectId()));
        // Both edges refer to the same data object, so a change made through the child's `parents`
        // also shows in the parent's `children`.
        const auto data =
            std::make_shared<DependencyData>(dependency.GetType(), dependency.GetVersion(), dependency.GetVisible());
        parent->children.append(ComponentEdge{child, data});
        child->parents.append(ComponentEdge{parent, data});
        // Must come before Arrive, which may throw: the edge that closes a cycle is already in
        // both node lists and has to be undone too.
        addedEdges.append(std::pair{parent, child});
        Arrive(child);
    }

    // `frame` refers into the stack, so the pop comes last, after its node and id were used.
    void Complete()
    {
        const Frame& frame = stack.last();
        frame.node->explored = true;
        frame.node->dependenciesLinked = true;
        linkedNow.append(frame.node);
        Log::LogInfo(QString("Processing dependencies of '%1' - done.").arg(frame.objectId));
        pathPosition.remove(frame.node);
        stack.removeLast();
    }

    // For a stack of A, B, C where C depends on B, `from` is 1 and the message reads "B -> C ->
    // B"; A is left out because it is not part of the cycle.
    [[noreturn]] void ThrowCycle(qsizetype from, const QString& objectId) const
    {
        QStringList path;
        for (qsizetype i = from; i < stack.size(); ++i) {
            path.append(stack[i].objectId);
        }
        path.append(objectId);
        const QString reason = QString("Dependency cycle in the package: %1").arg(path.join(" -> "));
        Log::LogUserInterfaceError(reason);
        throw Core::MalformedPackageException(reason);
    }

    // Edges come off both lists in reverse order of their making: each is
    // then the last entry of both lists.
    void Undo()
    {
        for (auto edge = addedEdges.crbegin(); edge != addedEdges.crend(); ++edge) {
            edge->first->children.removeLast();
            edge->second->parents.removeLast();
        }
        for (ComponentNode* node : reachedNow) {
            node->unreached = true;
        }
        for (ComponentNode* node : linkedNow) {
            node->dependenciesLinked = false;
        }
    }

    NodePool& pool;
    QList<Frame> stack;
    QHash<ComponentNode*, qsizetype> pathPosition; // the nodes on the stack
    QList<std::pair<ComponentNode*, ComponentNode*>> addedEdges;
    QList<ComponentNode*> reachedNow;
    QList<ComponentNode*> linkedNow;
};

} // namespace

void BuildDependenciesFrom(ComponentNode* node, NodePool& pool)
{
    // Each call gets a fresh Build with empty records, so a failure takes back this call's changes
    // only.
    Build(pool).Run(node);
}

void BuildDependenciesFrom(ComponentGraph& graph, ComponentNode* node)
{
    if (!graph.pool) {
        throw Core::ArgumentException("Null argument passed to build deps.");
    }
    const MarksReset reset(graph.pool);
    BuildDependenciesFrom(node, *graph.pool);
}

} // namespace ZolvaInstaller::InstallClient
