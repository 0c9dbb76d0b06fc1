#pragma once

#include "installclient/engine/filters/base_filter.h"

namespace ZolvaInstaller::InstallClient {

// Selects the product root and what the dependency rules select with it
// (visible recommended dependencies included), then logs the state dump to
// the main log.
class DefaultSelectionFilter final : public BaseFilter {
public:
    explicit DefaultSelectionFilter(ComponentGraph* graph);
    void Execute() override;
};

} // namespace ZolvaInstaller::InstallClient
