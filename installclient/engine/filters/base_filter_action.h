#pragma once

#include "core/sequence/i_action.h"

namespace ZolvaInstaller::InstallClient {

struct ComponentGraph;

// The common base of the per-mode filter pipelines: each builds one
// sequence of filters over the graph and runs it.
class BaseFilterAction : public Core::Sequence::IAction {
public:
    explicit BaseFilterAction(ComponentGraph* graph) : graph(graph) {}

protected:
    ComponentGraph* graph;
};

} // namespace ZolvaInstaller::InstallClient
