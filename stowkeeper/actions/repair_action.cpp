/*
 * Queues the repair as one ordered sequence over the shared DataManager, then runs it. The unit
 * and its shortcut are repaired between the pre and post custom actions, and the IDE integration
 * comes last.
 */
#include "stowkeeper/actions/repair_action.h"

#include "core/log/log.h"
#include "core/sequence/execution_sequence.h"
#include "stowkeeper/sequence/custom_action_step.h"
#include "stowkeeper/sequence/ide_integration_repair_step.h"
#include "stowkeeper/sequence/payload_validation_step.h"
#include "stowkeeper/sequence/payload_verifiers.h"
#include "stowkeeper/sequence/shortcut_steps.h"
#include "stowkeeper/sequence/unit_steps.h"

#include <memory>

namespace ZolvaInstaller::Stowkeeper {

void RepairAction::Execute()
{
    using namespace Sequence;
    Core::Log::LogInfo("Run repair sequence");
    DataManager* data = GetDataManager();
    Core::Sequence::ExecutionSequence sequence;
    // Goes first, so that the payload is checked before a custom action or the unit makes use of
    // it.
    sequence.AddStep(std::make_unique<PayloadValidationStep>(data, "ValidatePayload", DefaultPayloadVerify));
    sequence.AddStep(std::make_unique<CustomActionStep>(data, "PreRepairCustomAction", CustomActionType::Pre));
    sequence.AddStep(std::make_unique<UnitRepairStep>(data));
    sequence.AddStep(std::make_unique<CreateShortcutStep>(data, "RepairShortcut"));
    sequence.AddStep(std::make_unique<CustomActionStep>(data, "PostRepairCustomAction", CustomActionType::Post));
    sequence.AddStep(std::make_unique<IDEIntegrationRepairStep>(data, "RepairIDEIntegration"));
    // Exceptions are not caught here: one from a step reaches the caller, and the closing log line
    // is not written.
    sequence.Execute();
    Core::Log::LogInfo("the unified package is repaired.");
}

} // namespace ZolvaInstaller::Stowkeeper
