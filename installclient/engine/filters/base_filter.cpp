/*
 * Lets filters skip their work through one null check of graph and root together.
 */
#include "installclient/engine/filters/base_filter.h"

#include "installclient/engine/component_graph.h"

namespace ZolvaInstaller::InstallClient {

ComponentGraph* BaseFilter::GraphWithRoot() const
{
    return graph && graph->root ? graph : nullptr;
}

} // namespace ZolvaInstaller::InstallClient
