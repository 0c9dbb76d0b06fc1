/*
 * Starts a removal with a range for any version and replaces it only once a new range text has
 * parsed.
 */
#include "datamodel/documents/session/action_remove.h"

#include "datamodel/any_version_range.h"

namespace ZolvaInstaller::DataModel {

ActionRemove::ActionRemove() : versionRange(AnyVersionRange()) {}

void ActionRemove::SetVersionRange(const QString& range)
{
    versionRange = Core::VersionRange(range);
}

} // namespace ZolvaInstaller::DataModel
