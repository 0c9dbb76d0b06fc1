/*
 * Holds one set of walk counters per thread and clears the walk marks of a whole pool, reached
 * nodes or not.
 */
#include "installclient/engine/graph_walk.h"

namespace ZolvaInstaller::InstallClient {

WalkCounters& ThreadWalkCounters()
{
    thread_local WalkCounters counters;
    return counters;
}

void ResetNodesFlags(const NodePool& pool)
{
    ++ThreadWalkCounters().poolResets;
    pool.Traverse([](ComponentNode* node) {
        node->explored = false;
        node->operationStatus = OperationStatus::none;
    });
}

} // namespace ZolvaInstaller::InstallClient
