/*
 * Fills the lists of supported architectures and IDEs, where the append helpers report a duplicate
 * by returning false and a warning is logged instead of an error being raised.
 */
#include "datamodel/actions/installation_condition.h"

#include "core/log/log.h"
#include "datamodel/first_entry_p.h"

namespace ZolvaInstaller::DataModel {

void InstallationCondition::PushBackSupportedHostArchitecture(const HostArchitecture& architecture)
{
    if (!AppendIfAbsent(supportedHostArchitectures, architecture)) {
        Core::Log::LogWarning(QStringLiteral("<InstallationCondition::PushBackSupportedHostArchitecture>. "
                                             "InstallationCondition already has supportedHostArchitecture [%1]")
                                  .arg(ValueOf(architecture)));
    }
}

void InstallationCondition::PushBackSupportedIDE(const SupportedIDE& ide)
{
    // The same IDE may appear several times with different version ranges.
    if (!supportedIDEs.AppendUnique(ide, ListMatch::SameVersion())) {
        // The markers are swapped, so the IDE's number is printed before its version range.
        Core::Log::LogWarning(QStringLiteral("<InstallationCondition::PushBackSupportedIDE>. InstallationCondition "
                                             "already has SupportedIDE [%2,%1]")
                                  .arg(ide.GetVersion().ToString(), QString::number(ValueOf(ide.GetIDE()))));
    }
}

} // namespace ZolvaInstaller::DataModel
