/*
 * Takes the package's integration out of Xcode and Eclipse through RunIDEParts, and can restore
 * the Xcode side. Execute compares the link before and after the removal and keeps the
 * registration it took out. Rollback uses these to choose between making the link again and only
 * registering again.
 */
#include "stowkeeper/sequence/ide_integration_remove_step.h"

#include "core/log/log.h"
#include "datamodel/ide/eclipse.h"
#include "stowkeeper/data_manager.h"
#include "stowkeeper/ide/eclipse_integration.h"
#include "stowkeeper/ide/xcode_integration.h"
#include "stowkeeper/sequence/ide_parts_p.h"

namespace ZolvaInstaller::Stowkeeper::Sequence {

using IntegrationTools::EclipseIntegration;
using IntegrationTools::XcodeIntegration;

IDEIntegrationRemoveStep::IDEIntegrationRemoveStep(DataManager* dataManager, const QString& name)
    : BaseSequenceStep(dataManager, name)
{
}

void IDEIntegrationRemoveStep::Execute()
{
    DataManager& data = *GetDataManager();
    const DataModel::Eclipse eclipse = EclipseBlockOf(data);
    const QString registrant = XcodeRegistrantOf(data);
    const IDEParts parts = RunIDEParts(
        GetName(), *data.packageVariables,
        {[&](const QString& version) {
             // The link and the registration must be asked for before the removal, which may take
             // both away.
             linkRemoved = XcodeIntegration::HasLink(version);
             takenRegistration = XcodeIntegration::RegistrationTakenBy(version, registrant);
             const int result = XcodeIntegration::UnintegrateFromXcode(version, registrant);
             // Counts as removed only if the link was there, the call returned 0 and the link is
             // gone now. If the link remains after a successful call, only the registration is
             // left for Rollback to restore.
             linkRemoved = linkRemoved && result == 0 && !XcodeIntegration::HasLink(version);
             if (result != 0) {
                 takenRegistration.clear();
             }
             return result;
         },
         "Failed to unintegrate from Xcode (version: %1)"},
        {[&](const QString& path) {
             return EclipseIntegration::UnintegrateFromEclipse(eclipse, path, data.session, *data.packageVariables);
         },
         "Failed to unintegrate from Eclipse (path: %1)"});
    xcodeVersion = parts.xcodeVersion;
    eclipsePath = parts.eclipsePath;
}

void IDEIntegrationRemoveStep::Rollback()
{
    // The removal is taken back: so is the Xcode link it removed, and the
    // entry it took out of the link's record.
    if (linkRemoved && XcodeIntegration::IntegrateInXcode(xcodeVersion, nullptr, takenRegistration) != 0) {
        Core::Log::LogError(QString("%1: the Xcode link of version %2 could not be made again")
                                .arg(GetName(), xcodeVersion));
    } else if (!linkRemoved && !takenRegistration.isEmpty()) {
        // The link is still in place, so only the entry goes back into its record.
        XcodeIntegration::Register(xcodeVersion, takenRegistration);
    }
    // Reset so that a second Rollback restores nothing twice.
    linkRemoved = false;
    takenRegistration.clear();
}

} // namespace ZolvaInstaller::Stowkeeper::Sequence
