#pragma once

#include "installclient/engine/filters/base_filter.h"

namespace ZolvaInstaller::InstallClient {

// Returns the graph's nodes and edges to their freshly built states (so a
// pipeline can run again after earlier runs or the user changed them) and
// logs the state dump to the main log.
class ResetFilter final : public BaseFilter {
public:
    explicit ResetFilter(ComponentGraph* graph);
    void Execute() override;
};

} // namespace ZolvaInstaller::InstallClient
