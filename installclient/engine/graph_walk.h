#pragma once

#include "installclient/engine/component_graph.h"

#include <QList>

namespace ZolvaInstaller::InstallClient {

// What the walks of the calling thread did, for checks that the work grows
// with the graph: `nodeVisits` counts every arrival at a node (the start and
// each edge followed, whether the node was explored already or not),
// `poolResets` the passes of ResetNodesFlags, `databaseQueries` the cache
// database queries the filters made, `fileLookups` the files the size
// filter inspected.
struct WalkCounters {
    qint64 nodeVisits = 0;
    qint64 poolResets = 0;
    qint64 databaseQueries = 0;
    qint64 fileLookups = 0;
};
WalkCounters& ThreadWalkCounters();

// Clears `explored` and `operationStatus` of every node in the pool: the
// sequence planner keeps its per-walk bits in `operationStatus`, so both end
// with the walk.
void ResetNodesFlags(const NodePool& pool);

// Clears the marks over a pool when it goes out of scope, so that a walk
// leaves no mark on any exit, an exception included.
class MarksReset {
public:
    explicit MarksReset(const NodePool* pool) : pool(pool) {}
    ~MarksReset()
    {
        if (pool) {
            ResetNodesFlags(*pool);
        }
    }
    MarksReset(const MarksReset&) = delete;
    MarksReset& operator=(const MarksReset&) = delete;

private:
    const NodePool* pool;
};

// The stop predicate that never stops a walk.
struct ExitCondition {
    bool operator()() const { return false; }
};

// Depth-first walk over `children` from `start`, following every edge
// whatever its flags, with an explicit stack (graphs may be deep). Each node
// reached is marked `explored` and then, unless `stop()` is true on arrival
// (the node is then marked but neither visited nor descended), visited once:
// before its children with `preOrder`, else after them. Marks stay set; the
// caller clears them with ResetNodesFlags.
template <class Visitor, class Stop = ExitCondition>
void DFS(ComponentNode* start, Visitor&& visitor, Stop&& stop = Stop{}, bool preOrder = false)
{
    if (!start) {
        return;
    }
    struct Frame {
        ComponentNode* node;
        qsizetype next;
    };
    WalkCounters& counters = ThreadWalkCounters();
    QList<Frame> stack;
    const auto enter = [&](ComponentNode* node) {
        node->explored = true;
        if (stop()) {
            return;
        }
        if (preOrder) {
            visitor(node);
        }
        stack.append({node, 0});
    };
    ++counters.nodeVisits;
    enter(start);
    while (!stack.isEmpty()) {
        Frame& frame = stack.last();
        if (frame.next < frame.node->children.size()) {
            ComponentNode* child = frame.node->children[frame.next++].node;
            ++counters.nodeVisits;
            if (child && !child->explored) {
                enter(child); // may grow the stack: `frame` is not used after this
            }
            continue;
        }
        ComponentNode* done = frame.node;
        stack.removeLast();
        if (!preOrder) {
            visitor(done);
        }
    }
}

// Walk over `children` from `start`, parents before children, with an
// explicit stack. `enter(node)` is called once per node (marked `explored`
// first) and returns whether to walk on below it; for every edge of an
// entered node, in order, `edge(parent, child)` is called before the child
// is entered (also when the child was entered before, under another
// parent); `leave(node)` follows when all its children are done. Marks stay
// set; the caller clears them.
template <class Enter, class OnEdge, class Leave>
void WalkParentsFirst(ComponentNode* start, Enter&& enter, OnEdge&& edge, Leave&& leave)
{
    struct Frame {
        ComponentNode* node;
        qsizetype next;
    };
    WalkCounters& counters = ThreadWalkCounters();
    QList<Frame> stack;
    const auto arrive = [&](ComponentNode* node) {
        ++counters.nodeVisits;
        if (!node || node->explored) {
            return;
        }
        node->explored = true;
        if (enter(node)) {
            stack.append({node, 0});
        }
    };
    arrive(start);
    while (!stack.isEmpty()) {
        Frame& frame = stack.last();
        if (frame.next < frame.node->children.size()) {
            ComponentNode* parent = frame.node;
            ComponentNode* child = parent->children[frame.next++].node;
            if (child) {
                edge(parent, child);
            }
            arrive(child); // may grow the stack: `frame` is not used after this
            continue;
        }
        ComponentNode* done = frame.node;
        stack.removeLast();
        leave(done);
    }
}

} // namespace ZolvaInstaller::InstallClient
