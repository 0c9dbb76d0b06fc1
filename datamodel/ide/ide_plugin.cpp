/*
 * Stores a plug-in's checked id, its parsed version and two lists of references to other plug-ins.
 * The lists are independent, so one plug-in may stand in both. Bad ids and versions throw, whereas
 * a repeated list entry is only logged and dropped.
 */
#include "datamodel/ide/ide_plugin.h"

#include "core/log/log.h"
#include "datamodel/id_format.h"

namespace ZolvaInstaller::DataModel {

void IDEPlugin::SetId(const QString& id)
{
    // A core exception, like every other data-model setter, so that the
    // loaders that catch the core family see it.
    CheckIdFormat(id);
    this->id = id;
}

void IDEPlugin::SetVersion(const QString& version)
{
    // Parsing finishes before the assignment. EclipsePackage overrides this method to accept a
    // second format and stores its result through StoreVersion.
    this->version = Core::Version(version);
}

void IDEPlugin::PushBackDependency(const PluginDependency& dependency)
{
    // The list is keyed by id and this compares the ranges, so one id with two different ranges
    // gives two dependencies.
    if (!dependencies.AppendUnique(dependency, ListMatch::SameVersion())) {
        Core::Log::LogWarning(
            QStringLiteral("<IDEPlugin::PushBackDependency> IDEPlugin [%1] already has dependency [%2]")
                .arg(GetId(), dependency.GetId()));
    }
}

void IDEPlugin::PushBackDeprecatedPackage(const PluginDependency& package)
{
    // Uses the same rule as the dependencies, but looks for repeats in the deprecated list alone.
    if (!deprecatedPackages.AppendUnique(package, ListMatch::SameVersion())) {
        // The version is logged as well, because several entries may share the id and only the
        // range tells which one was repeated.
        Core::Log::LogWarning(QStringLiteral("<IDEPlugin::PushBackDeprecatedPackage> IDEPlugin [%1] already has "
                                             "deprecatedPackage [%2] with version [%3]")
                                  .arg(GetId(), package.GetId(), package.GetVersion().ToString()));
    }
}

} // namespace ZolvaInstaller::DataModel
