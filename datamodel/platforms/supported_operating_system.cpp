/*
 * Fills the two lists of operating systems, refusing an entry whose system and version range are
 * already in the same list, and narrows the severity to two values. A refused definition leads to
 * a log warning; the caller gets no other signal.
 */
#include "datamodel/platforms/supported_operating_system.h"

#include "core/log/log.h"

namespace ZolvaInstaller::DataModel {

void SupportedOperatingSystem::SetType(const PreRequisiteType& type)
{
    // The comparison goes by the enum's numeric order: values below warning become critical, while
    // warning and those above it become warning. Reordering the enum would change the outcome.
    this->type =
        ValueOf(type) < ValueOf(PreRequisiteType::warning) ? PreRequisiteType::critical : PreRequisiteType::warning;
}

void SupportedOperatingSystem::PushBackSupportedOperatingSystem(const OperatingSystemDefinition& definition)
{
    if (!supported.AppendUnique(definition, ListMatch::SameVersion())) {
        Core::Log::LogWarning(
            QStringLiteral("<SupportedOS::PushBackSupportedOperatingSystem>. SupportedOperatingSystem "
                           "already has OperatingSystemDefinition [%1] in supported list")
                .arg(definition.ToString()));
    }
}

void SupportedOperatingSystem::PushBackUnSupportedOperatingSystem(const OperatingSystemDefinition& definition)
{
    if (!unsupported.AppendUnique(definition, ListMatch::SameVersion())) {
        Core::Log::LogWarning(QStringLiteral("<SupportedOS::PushBackUnSupportedOperatingSystem>. "
                                             "SupportedOperatingSystem already has OperatingSystemDefinition [%1] in "
                                             "unSupported list")
                                  .arg(definition.ToString()));
    }
}

} // namespace ZolvaInstaller::DataModel
