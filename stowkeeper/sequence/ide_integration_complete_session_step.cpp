/*
 * Completes the Eclipse work held in the run's session and then clears it from the session. A
 * missing session or a non-zero result throws.
 */
#include "stowkeeper/sequence/ide_integration_complete_session_step.h"

#include "core/core_exception.h"
#include "core/log/log.h"
#include "database/session.h"
#include "stowkeeper/data_manager.h"
#include "stowkeeper/ide/session_completer.h"

namespace ZolvaInstaller::Stowkeeper::Sequence {

void IDEIntegrationCompleteSessionStep::Execute()
{
    DataManager& data = *GetDataManager();
    if (!data.session) {
        throw Core::IDEIntegrationErrorException("No 'Session' parameter is passed to complete ide integration");
    }
    // The throw comes before the clearing below, so after a failure the work stays in the session
    // for a later completing run.
    if (IntegrationTools::SessionCompleter::CompleteIntegration(data.session, *data.globalVariables) != 0) {
        throw Core::IDEIntegrationErrorException("Failed to complete session ID.");
    }
    // Done: a later completing run of the session does not run it again.
    data.session->ClearEclipseWork();
}

void IDEIntegrationCompleteSessionStep::Rollback()
{
    Core::Log::LogInfo(QString("No specific rollback functionality for %1").arg(GetName()));
}

} // namespace ZolvaInstaller::Stowkeeper::Sequence
