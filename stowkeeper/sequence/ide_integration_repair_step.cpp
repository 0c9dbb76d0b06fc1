#include "stowkeeper/sequence/ide_integration_repair_step.h"

#include "core/log/log.h"

namespace ZolvaInstaller::Stowkeeper::Sequence {

void IDEIntegrationRepairStep::Rollback()
{
    Core::Log::LogInfo(QString("No specific rollback functionality for %1").arg(GetName()));
}

} // namespace ZolvaInstaller::Stowkeeper::Sequence
