#pragma once

#include "core/core_enums.h"

#include <functional>

namespace ZolvaInstaller::Core::Sequence {
class ExecutionSequence;
}

namespace ZolvaInstaller::InstallClient {

struct ComponentGraph;

// Runs one mode's filter pipeline over `graph` while holding the graph's
// lock: logs "Run <mode> filters sequence", lets `addSteps` fill a fresh
// sequence, runs it and logs "<Mode> filters sequence - done.". A failing
// sequence's exception passes on (without the closing line); the sequence
// and its filters are gone on every exit. A null graph is not locked.
void RunFilterPipeline(ComponentGraph* graph, Core::InstallMode mode,
                       const std::function<void(Core::Sequence::ExecutionSequence&)>& addSteps);

} // namespace ZolvaInstaller::InstallClient
