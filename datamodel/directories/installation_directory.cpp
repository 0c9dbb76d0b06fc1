/*
 * Validates the directory id before storing it; the inline setters check nothing.
 */
#include "datamodel/directories/installation_directory.h"

#include "datamodel/id_format.h"

namespace ZolvaInstaller::DataModel {

void InstallationDirectory::SetId(const QString& id)
{
    CheckIdFormat(id);
    this->id = id;
}

} // namespace ZolvaInstaller::DataModel
