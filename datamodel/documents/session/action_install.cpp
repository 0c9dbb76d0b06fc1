/*
 * Parses the version of a plug-in to install and collects its dependencies, logging and dropping
 * repeats.
 */
#include "datamodel/documents/session/action_install.h"

#include "core/log/log.h"

namespace ZolvaInstaller::DataModel {

void ActionInstall::SetVersion(const QString& version)
{
    this->version = Core::Version(version);
}

void ActionInstall::PushBackPluginDependency(const PluginDependency& dependency)
{
    // The version compared is the dependency's range, so one id may stand several times with
    // different ranges.
    if (!pluginDependencies.AppendUnique(dependency, ListMatch::SameVersion())) {
        Core::Log::LogWarning(
            QStringLiteral("<ActionInstall::PushBackPluginDependency>. ActionInstall [%1] already has PluginDependency "
                           "[%2]")
                .arg(id, dependency.GetId()));
    }
}

} // namespace ZolvaInstaller::DataModel
