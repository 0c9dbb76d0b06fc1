#pragma once

#include <memory>

namespace ZolvaInstaller::MetaVariables {
class MetaVariablesManager;
}
namespace ZolvaInstaller::StowkeeperCommon {
class Session;
}

namespace ZolvaInstaller::IntegrationTools {

// Runs, in the run that completes a session, the Eclipse work the session's
// earlier runs deferred: all removals first, then all installations, against
// the Eclipse path stored last.
class SessionCompleter {
public:
    // 1 without a session or when the Eclipse run fails, else 0. The
    // variables are not consulted.
    static int CompleteIntegration(const std::shared_ptr<StowkeeperCommon::Session>& session,
                                   MetaVariables::MetaVariablesManager& variables);
};

} // namespace ZolvaInstaller::IntegrationTools
