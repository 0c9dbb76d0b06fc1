/*
 * Reduces the dependency type to two stored values and collects the distributions the dependency
 * applies to, skipping repeats with a logged warning.
 */
#include "datamodel/prerequisites/native_dependency.h"

#include "core/log/log.h"

namespace ZolvaInstaller::DataModel {

void NativeDependency::SetType(const DependencyType& type)
{
    switch (type) {
    case DependencyType::required:
        this->type = DependencyType::required;
        break;
    // Both labels share one branch, so GetType never returns optional.
    case DependencyType::recommended:
    case DependencyType::optional:
        this->type = DependencyType::recommended;
        break;
    }
}

void NativeDependency::PushBackSupportedOperatingSystem(const OperatingSystemDefinition& definition)
{
    // The range is part of the comparison, so ubuntu may be listed twice with different ranges.
    if (!supportedOperatingSystems.AppendUnique(definition, ListMatch::SameVersion())) {
        Core::Log::LogWarning(QStringLiteral("<NativeDependency::PushBackSupportedOperatingSystem>. NativeDependency "
                                             "already has OperatingSystemDefinition [%1] in supported list")
                                  .arg(definition.ToString()));
    }
}

} // namespace ZolvaInstaller::DataModel
