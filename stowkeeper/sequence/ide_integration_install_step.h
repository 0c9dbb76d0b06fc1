#pragma once

#include "database/session.h"
#include "stowkeeper/sequence/base_sequence_step.h"

#include <QString>

#include <optional>

namespace ZolvaInstaller::Stowkeeper::Sequence {

// Integrates the package into the IDEs the run's variables name: Xcode by
// "XcodeVersion", then Eclipse by "EclipsePath" with the package's Eclipse
// block (deferred into the session when the run has one). A failed
// integration is logged; a failed Xcode integration then fails the step
// (Core::IDEIntegrationErrorException) once the Eclipse part has run, so
// that the run is rolled back and says so. A failed Eclipse integration
// leaves the step successful.
class IDEIntegrationInstallStep : public BaseSequenceStep {
public:
    IDEIntegrationInstallStep(DataManager* dataManager, const QString& name);

    void Execute() override;
    // Undoes what Execute did with the values it read: the Xcode link it
    // made, and the Eclipse work either at once or, in a session run, by
    // taking back what it added to the session.
    void Rollback() override;

protected:
    // Takes back the Eclipse work Execute added to the session; true when
    // there was such work to take back.
    bool WithdrawDeferredWork();

    QString eclipsePath;
    QString xcodeVersion;
    // Whether Execute made the Xcode link itself, and whether it recorded
    // the package among the link's registrations.
    bool xcodeLinkCreated = false;
    bool xcodeRegistered = false;
    // The session's Eclipse part before Execute added to it.
    std::optional<StowkeeperCommon::Session::EclipseState> sessionBefore;
};

} // namespace ZolvaInstaller::Stowkeeper::Sequence
