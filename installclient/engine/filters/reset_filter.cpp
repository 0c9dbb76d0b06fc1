/*
 * Resets the graph's state before dumping it, so the log shows the state after the reset; without
 * a graph from GraphWithRoot neither happens.
 */
#include "installclient/engine/filters/reset_filter.h"

#include "installclient/engine/graph_state.h"

namespace ZolvaInstaller::InstallClient {

ResetFilter::ResetFilter(ComponentGraph* graph) : BaseFilter(graph)
{
    stepName = "ResetFilter";
}

void ResetFilter::Execute()
{
    if (ComponentGraph* target = GraphWithRoot()) {
        ResetGraphState(target);
        DumpGraphState(target, false);
    }
}

} // namespace ZolvaInstaller::InstallClient
