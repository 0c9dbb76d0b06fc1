/*
 * Checks or parses the text for a dependency's id and version before assigning it, so a throw
 * changes nothing.
 */
#include "datamodel/dependencies/dependency.h"

#include "datamodel/any_version_range.h"
#include "datamodel/id_format.h"

namespace ZolvaInstaller::DataModel {

Dependency::Dependency() : version(AnyVersionRange()) {}

void Dependency::SetId(const QString& id)
{
    CheckIdFormat(id);
    this->id = id;
}

void Dependency::SetVersion(const QString& range)
{
    version = Core::VersionRange(range);
}

} // namespace ZolvaInstaller::DataModel
