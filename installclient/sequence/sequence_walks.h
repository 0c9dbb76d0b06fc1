#pragma once

// The walks the sequence builders share (internal to installclient/sequence).
#include "core/core_exception.h"
#include "core/log/log.h"
#include "datamodel/package/unified_package_manifest.h"
#include "installclient/engine/graph_node.h"
#include "installclient/package/component_data.h"
#include "installclient/sequence/operations_sequence.h"

#include <QCoreApplication>
#include <QList>

namespace ZolvaInstaller::InstallClient::SequenceWalks {

// The completion of each action that installs says the action's own name.
inline constexpr const char* FinalizingInstallation =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[FinalizingInstallation]");
inline constexpr const char* FinalizingModification =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[FinalizingModification]");
inline constexpr const char* FinalizingRepair = QT_TRANSLATE_NOOP("UserVisibleStrings", "[FinalizingRepair]");
inline constexpr const char* PreparingModification =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[PreparingModification]");
inline const QString finalizingRemoval = QStringLiteral("Finalizing removal. It may take up to 5 minutes...");
inline const QString updatingState = QStringLiteral("Updating package state...");

inline QString ObjectIdOf(ComponentNode* node)
{
    return node->GetManifest()->GetObjectId();
}

template <class Operation> inline void PushFront(OperationsSequence& sequence, std::unique_ptr<Operation> operation)
{
    sequence.operations.push_front(std::move(operation));
}

template <class Operation> inline void PushBack(OperationsSequence& sequence, std::unique_ptr<Operation> operation)
{
    sequence.operations.push_back(std::move(operation));
}

// Moves the operations and records of `from` to the end of `into`.
inline void Splice(OperationsSequence& into, OperationsSequence& from)
{
    into.operations.splice(into.operations.end(), from.operations);
    into.assemblyData.append(from.assemblyData);
    from.assemblyData.clear();
}

inline ComponentNode* ChildOf(const Edge<ComponentNode>& edge)
{
    if (!edge.node) {
        throw Core::InvalidOperationException("Child node is null.");
    }
    return edge.node;
}

// A removal walk passes over an explored node and marks a disabled one
// explored, logging either.
inline bool IsExploredOrDisabled(ComponentNode* node)
{
    if (node->explored) {
        Core::Log::LogInfo("Skipping node processing, because it is already explored.");
        return true;
    }
    if (node->IsDisabled()) {
        Core::Log::LogInfo("Skipping node, because this node is disabled.");
        node->explored = true;
        return true;
    }
    return false;
}

// One node of a walk on the explicit stack: the children still to look at
// are those before `next` (the walks take them last to first).
struct Frame {
    ComponentNode* node;
    bool root;
    qsizetype next;
};

// Walks `start` as a recursive descent would: `enter` decides on arrival
// whether to descend (false: the node is done), `descend` whether a child
// is walked, `leave` runs after the last child.
template <class Enter, class Descend, class Leave>
void WalkChildrenLastToFirst(ComponentNode* start, Enter&& enter, Descend&& descend, Leave&& leave)
{
    QList<Frame> stack;
    const auto arrive = [&](ComponentNode* node, bool root) {
        if (enter(node, root)) {
            stack.append({node, root, node->children.size()});
        }
    };
    arrive(start, true);
    while (!stack.isEmpty()) {
        Frame& frame = stack.last();
        ComponentNode* next = nullptr;
        while (frame.next > 0 && !next) {
            const Edge<ComponentNode>& edge = frame.node->children.at(--frame.next);
            ComponentNode* child = ChildOf(edge);
            if (descend(child, edge)) {
                next = child;
            }
        }
        if (next) {
            arrive(next, false);
            continue;
        }
        const Frame done = frame;
        stack.removeLast();
        leave(done.node, done.root);
    }
}

} // namespace ZolvaInstaller::InstallClient::SequenceWalks
