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
    const IDEParts parts = RunIDEParts(
        GetName(), *data.packageVariables,
        {[](const QString& version) { return XcodeIntegration::IntegrateInXcode(version); },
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
    if (data.session) {
        Log::LogInfo(QString("No specific rollback functionality for %1 since it was a deferred action.").arg(GetName()));
        return;
    }
    if (!xcodeVersion.isEmpty() && XcodeIntegration::UnintegrateFromXcode(xcodeVersion) != 0) {
        Log::LogError(QString("Failed to rollback Xcode integration changes for step %1").arg(GetName()));
    }
    if (!eclipsePath.isEmpty() &&
        EclipseIntegration::UnintegrateFromEclipse(EclipseBlockOf(data), eclipsePath, nullptr, *data.packageVariables) !=
            0) {
        Log::LogError(QString("Failed to rollback Eclipse integration changes for step %1").arg(GetName()));
    }
}

} // namespace ZolvaInstaller::Stowkeeper::Sequence
