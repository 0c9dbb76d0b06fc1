/*
 * Integrates the package into Xcode and Eclipse through RunIDEParts and remembers enough to undo
 * it. Execute first copies the session's Eclipse state, then lets the two tool calls record what
 * they did in members and locals. Rollback reads those members, so it undoes only what the same
 * step object noted. In a session run the Eclipse part is undone by putting the copied state back,
 * otherwise by a direct removal.
 */
#include "stowkeeper/sequence/ide_integration_install_step.h"

#include "core/core_exception.h"
#include "core/log/log.h"
#include "datamodel/ide/eclipse.h"
#include "stowkeeper/data_manager.h"
#include "stowkeeper/ide/eclipse_integration.h"
#include "stowkeeper/ide/xcode_integration.h"
#include "stowkeeper/sequence/ide_parts_p.h"

namespace ZolvaInstaller::Stowkeeper::Sequence {

using Core::Log;
using IntegrationTools::EclipseIntegration;
using IntegrationTools::XcodeIntegration;

IDEIntegrationInstallStep::IDEIntegrationInstallStep(DataManager* dataManager, const QString& name)
    : BaseSequenceStep(dataManager, name)
{
}

void IDEIntegrationInstallStep::Execute()
{
    DataManager& data = *GetDataManager();
    const DataModel::Eclipse eclipse = EclipseBlockOf(data);
    const QString registrant = XcodeRegistrantOf(data);
    // Must be taken before the tools run, since the Eclipse call is given the session. A repeated
    // Execute keeps the first copy, so a rollback still returns to the state before either.
    if (data.session && !sessionBefore) {
        sessionBefore = data.session->GetEclipseState();
    }
    bool xcodeIntegrated = false;
    const IDEParts parts = RunIDEParts(
        GetName(), *data.packageVariables,
        {[&](const QString& version) {
             const int result = XcodeIntegration::IntegrateInXcode(version, &xcodeLinkCreated, registrant);
             // Without a registrant there is no entry to take back, so the flag stays false even
             // after a successful integration.
             xcodeRegistered = result == 0 && !registrant.isEmpty();
             xcodeIntegrated = result == 0;
             return result;
         },
         "Failed to integrate in Xcode (version: %1)"},
        {[&](const QString& path) {
             return EclipseIntegration::IntegrateInEclipse(eclipse, path, data.session, *data.packageVariables);
         },
         "Failed to integrate in Eclipse (path: %1)"});
    // Stored before the possible throw below, because Rollback needs both values after a failed
    // Xcode part too.
    xcodeVersion = parts.xcodeVersion;
    eclipsePath = parts.eclipsePath;
    // Asked for and not made, the Xcode integration fails the run: exit 0
    // would tell that the package is integrated.
    if (!xcodeVersion.isEmpty() && !xcodeIntegrated) {
        throw Core::IDEIntegrationErrorException(QString("Failed to integrate in Xcode (version: %1)").arg(xcodeVersion));
    }
}

void IDEIntegrationInstallStep::Rollback()
{
    DataManager& data = *GetDataManager();
    // Only a link this run made: an entry that was there before stays, and
    // so does one another registration came to use meanwhile. The link is
    // made at once in a session run too.
    const QString registrant = xcodeRegistered ? XcodeRegistrantOf(data) : QString();
    // A link made here is removed along with its registration. Where the link already existed and
    // only the entry was added, the next branch takes out that entry and leaves the link.
    if (xcodeLinkCreated && XcodeIntegration::UnintegrateFromXcode(xcodeVersion, registrant) != 0) {
        Log::LogError(QString("Failed to rollback Xcode integration changes for step %1").arg(GetName()));
    } else if (!xcodeLinkCreated && xcodeRegistered && !XcodeIntegration::Unregister(xcodeVersion, registrant)) {
        Log::LogError(QString("Failed to rollback Xcode integration changes for step %1").arg(GetName()));
    }
    // Cleared even after a failed undo, so a second Rollback does not touch Xcode again.
    xcodeLinkCreated = false;
    xcodeRegistered = false;
    if (data.session) {
        WithdrawDeferredWork();
        return;
    }
    // The path is also set when the Eclipse integration failed, so the removal is then tried as
    // well.
    if (!eclipsePath.isEmpty() &&
        EclipseIntegration::UnintegrateFromEclipse(EclipseBlockOf(data), eclipsePath, nullptr, *data.packageVariables) !=
            0) {
        Log::LogError(QString("Failed to rollback Eclipse integration changes for step %1").arg(GetName()));
    }
}

bool IDEIntegrationInstallStep::WithdrawDeferredWork()
{
    DataManager& data = *GetDataManager();
    if (!data.session || !sessionBefore) {
        return false;
    }
    Log::LogInfo(QString("Taking back the deferred IDE integration of step %1 from the session.").arg(GetName()));
    data.session->RestoreEclipseState(*sessionBefore);
    // Dropping the copy makes a second call return false and lets a later Execute take a fresh
    // one.
    sessionBefore.reset();
    return true;
}

} // namespace ZolvaInstaller::Stowkeeper::Sequence
