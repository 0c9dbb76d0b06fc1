/*
 * Fills in a plug-in dependency; both setters check or parse before they assign, so a throw leaves
 * the held value alone.
 */
#include "datamodel/ide/plugin_dependency.h"

#include "datamodel/any_version_range.h"
#include "datamodel/id_format.h"

namespace ZolvaInstaller::DataModel {

PluginDependency::PluginDependency() : version(AnyVersionRange()) {}

void PluginDependency::SetId(const QString& id)
{
    CheckIdFormat(id);
    this->id = id;
}

void PluginDependency::SetVersion(const QString& range)
{
    version = Core::VersionRange(range);
}

} // namespace ZolvaInstaller::DataModel
