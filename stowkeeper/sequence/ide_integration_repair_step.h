#pragma once

#include "stowkeeper/sequence/ide_integration_install_step.h"

namespace ZolvaInstaller::Stowkeeper::Sequence {

// Integrates as the install step does; its rollback only logs.
class IDEIntegrationRepairStep : public IDEIntegrationInstallStep {
public:
    using IDEIntegrationInstallStep::IDEIntegrationInstallStep;

    void Rollback() override;
};

} // namespace ZolvaInstaller::Stowkeeper::Sequence
