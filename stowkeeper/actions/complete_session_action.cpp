#include "stowkeeper/actions/complete_session_action.h"

#include "core/core_exception.h"
#include "core/log/log.h"
#include "database/session.h"
#include "stowkeeper/data_manager.h"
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
    if (data->session && !data->session->WasFound()) {
        // Every run of an operation saves its session: a session that is
        // not there was lost, and with it the work deferred to it. Nor is
        // an empty file of it saved at the end of this run.
        const QString path = data->session->GetPath();
        data->session.reset();
        throw Core::InvalidOperationException(
            QString("No session file '%1' was found: the work deferred to this session cannot be completed.")
                .arg(path));
    }
    if (data->session && data->session->IsEmpty()) {
        Core::Log::LogInfo(QString("The session '%1' has no work left to complete: it was completed already, or "
                                   "nothing was deferred to it. Nothing is done.")
                               .arg(data->session->GetPath()));
        return;
    }
    Core::Sequence::ExecutionSequence sequence;
    sequence.AddStep(std::make_unique<IDEIntegrationCompleteSessionStep>(data, "CompleteIDEIntegration"));
    sequence.AddStep(
        std::make_unique<CustomActionStep>(data, "CompleteCustomAction", CustomActionType::CompleteSession));
    sequence.Execute();
    Core::Log::LogInfo("Complete session sequence - done.");
}

} // namespace ZolvaInstaller::Stowkeeper
