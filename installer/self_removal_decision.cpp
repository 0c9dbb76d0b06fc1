/*
 * Remembers how the last run of the process ended and turns that, together with the lock, into a
 * yes or no for the self-removal. Each RunEnded overwrites the one before, so a successful removal
 * followed by a failed run refuses.
 */
#include "installer/self_removal_decision.h"

namespace ZolvaInstaller::InstallClient {

void SelfRemovalDecision::RunEnded(Core::InstallMode mode, ExecutionStatus status)
{
    anyRunEnded = true;
    lastMode = mode;
    lastStatus = status;
}

void SelfRemovalDecision::CutShortRemovalFinished()
{
    RunEnded(Core::InstallMode::Remove, ExecutionStatus::Success);
}

// The tests run in order and the first that fails gives the reason; lastMode and lastStatus mean
// something only once anyRunEnded is set.
QString SelfRemovalDecision::Refusal(bool holdsInstallerLock) const
{
    if (!anyRunEnded) {
        return QStringLiteral("no installation run has ended in this process");
    }
    if (lastMode != Core::InstallMode::Remove && lastMode != Core::InstallMode::Modify) {
        return QStringLiteral("the last run removed no product");
    }
    if (lastStatus != ExecutionStatus::Success && lastStatus != ExecutionStatus::SuccessWithFail) {
        return QStringLiteral("the last run did not succeed (status %1)").arg(static_cast<int>(lastStatus));
    }
    if (!holdsInstallerLock) {
        return QStringLiteral("this process does not hold the installer's single-instance lock");
    }
    return QString();
}

} // namespace ZolvaInstaller::InstallClient
