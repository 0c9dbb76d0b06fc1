#include "stowkeeper/sequence/ide_integration_install_step.h"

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
    if (data.session && !sessionBefore) {
        sessionBefore = data.session->GetEclipseState();
    }
    const IDEParts parts = RunIDEParts(
        GetName(), *data.packageVariables,
        {[this](const QString& version) { return XcodeIntegration::IntegrateInXcode(version, &xcodeLinkCreated); },
         "Failed to integrate in Xcode (version: %1)"},
        {[&](const QString& path) {
             return EclipseIntegration::IntegrateInEclipse(eclipse, path, data.session, *data.packageVariables);
         },
         "Failed to integrate in Eclipse (path: %1)"});
    xcodeVersion = parts.xcodeVersion;
    eclipsePath = parts.eclipsePath;
}

void IDEIntegrationInstallStep::Rollback()
{
    DataManager& data = *GetDataManager();
    // Only a link this run made: an entry that was there before stays. The
    // link is made at once in a session run too.
    if (xcodeLinkCreated && XcodeIntegration::UnintegrateFromXcode(xcodeVersion) != 0) {
        Log::LogError(QString("Failed to rollback Xcode integration changes for step %1").arg(GetName()));
    }
    xcodeLinkCreated = false;
    if (data.session) {
        WithdrawDeferredWork();
        return;
    }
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
    sessionBefore.reset();
    return true;
}

} // namespace ZolvaInstaller::Stowkeeper::Sequence
