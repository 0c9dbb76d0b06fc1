#include "stowkeeper/sequence/ide_integration_repair_step.h"

#include "core/log/log.h"

namespace ZolvaInstaller::Stowkeeper::Sequence {

void IDEIntegrationRepairStep::Rollback()
{
    // A repair keeps what the package had; only work it deferred to the
    // session must not run once it is rolled back.
    if (WithdrawDeferredWork()) {
        return;
    }
    Core::Log::LogInfo(QString("No specific rollback functionality for %1").arg(GetName()));
}

} // namespace ZolvaInstaller::Stowkeeper::Sequence
