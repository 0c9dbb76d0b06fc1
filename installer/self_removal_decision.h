#pragma once

#include "core/core_enums.h"
#include "installclient/enumerations.h"

#include <QString>

namespace ZolvaInstaller::InstallClient {

// Whether a process may start the self-removal when it ends. Only a run
// that removed a product may lead to it: a removal (or a modification,
// which can remove the product) that ended with Success or SuccessWithFail,
// and the last run the process made, while the process holds the
// installer's single-instance lock. Refusals, listings, cancelled, failed
// or rolled-back runs and a run after the removal all keep the installer;
// whether anything still refers to it is the facade's part.
class SelfRemovalDecision {
public:
    // Notes the end of a run in the mode.
    void RunEnded(Core::InstallMode mode, ExecutionStatus status);
    // Notes a removal refused because a run of it, killed after its last
    // package went and before its end, left nothing registered: the
    // refusal ends that removal as its own end would have.
    void CutShortRemovalFinished();

    // Empty when the self-removal may start; otherwise why not, for the log.
    QString Refusal(bool holdsInstallerLock) const;

private:
    bool anyRunEnded = false;
    Core::InstallMode lastMode = Core::InstallMode::None;
    ExecutionStatus lastStatus = ExecutionStatus::Unknown;
};

} // namespace ZolvaInstaller::InstallClient
