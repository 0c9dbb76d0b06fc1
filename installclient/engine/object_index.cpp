/*
 * Unpacks the tuple by position and leaves the format of the object id to the manifest code.
 */
#include "installclient/engine/object_index.h"

#include "datamodel/manifest.h"

namespace ZolvaInstaller::InstallClient {

QString ObjectIdOf(const Index& index)
{
    const auto& [id, version, language] = index;
    return DataModel::Manifest::GenerateObjectId(id, version.ToString(), language);
}

} // namespace ZolvaInstaller::InstallClient
