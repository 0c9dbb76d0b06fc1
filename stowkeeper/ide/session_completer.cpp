/*
 * Passes the Eclipse path, removals and installations held by a session to the Eclipse integration
 * in a single call and reduces the answer to 0 or 1.
 */
#include "stowkeeper/ide/session_completer.h"

#include "core/log/log.h"
#include "database/session.h"
#include "datamodel/documents/session/action_install.h"
#include "datamodel/documents/session/action_remove.h"
#include "stowkeeper/ide/eclipse_integration.h"

namespace ZolvaInstaller::IntegrationTools {

int SessionCompleter::CompleteIntegration(const std::shared_ptr<StowkeeperCommon::Session>& session,
                                          MetaVariables::MetaVariablesManager&)
{
    Core::Log::LogDebug(QString("<IDEIntegration><CompleteSession>: Processing actions from session manifest - started"));
    // The getters below dereference the session, so a null one ends here, as a failure and without
    // the closing log line.
    if (!session) {
        return 1;
    }
    const int result = EclipseIntegration::MakeEclipseIntegration(
        session->GetEclipsePath(), session->GetEclipseRemoveActions(), session->GetEclipseInstallActions());
    Core::Log::LogDebug(
        QString("<IDEIntegration><CompleteSession>: Processing actions from session manifest - finished"));
    return result == 1 ? 1 : 0;
}

} // namespace ZolvaInstaller::IntegrationTools
