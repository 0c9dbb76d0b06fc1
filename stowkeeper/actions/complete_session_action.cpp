#include "stowkeeper/actions/complete_session_action.h"

#include "core/log/log.h"
#include "core/sequence/execution_sequence.h"
#include "stowkeeper/sequence/custom_action_step.h"
#include "stowkeeper/sequence/ide_integration_complete_session_step.h"

#include <memory>

namespace ZolvaInstaller::Stowkeeper {

void CompleteSessionAction::Execute()
{
    using namespace Sequence;
    Core::Log::LogInfo("Run complete session sequence");
    DataManager* data = GetDataManager();
    Core::Sequence::ExecutionSequence sequence;
    sequence.AddStep(std::make_unique<IDEIntegrationCompleteSessionStep>(data, "CompleteIDEIntegration"));
    sequence.AddStep(
        std::make_unique<CustomActionStep>(data, "CompleteCustomAction", CustomActionType::CompleteSession));
    sequence.Execute();
    Core::Log::LogInfo("Complete session sequence - done.");
}

} // namespace ZolvaInstaller::Stowkeeper
