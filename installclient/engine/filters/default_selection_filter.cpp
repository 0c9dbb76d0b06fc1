/*
 * Applies the default selection from the graph's root and then writes out the resulting state, in
 * that order; when GraphWithRoot returns null, neither step runs.
 */
#include "installclient/engine/filters/default_selection_filter.h"

#include "installclient/engine/graph_state.h"
#include "installclient/engine/selection.h"

namespace ZolvaInstaller::InstallClient {

DefaultSelectionFilter::DefaultSelectionFilter(ComponentGraph* graph) : BaseFilter(graph)
{
    stepName = "DefaultSelectionFilter";
}

void DefaultSelectionFilter::Execute()
{
    if (ComponentGraph* target = GraphWithRoot()) {
        Select(*target, target->root, false);
        DumpGraphState(target, false);
    }
}

} // namespace ZolvaInstaller::InstallClient
