/*
 * Validates or normalises the texts that describe a startup product before storing them, so a
 * refused text leaves the earlier value in place.
 */
#include "datamodel/documents/startup_product.h"

#include "datamodel/id_format.h"
#include "datamodel/language.h"

namespace ZolvaInstaller::DataModel {

void StartupProduct::SetId(const QString& id)
{
    CheckIdFormat(id);
    this->id = id;
}

void StartupProduct::SetPackageId(const QString& id)
{
    CheckIdFormat(id);
    packageId = id;
}

void StartupProduct::SetLanguage(const QString& language)
{
    // The qualifier reaches the free function that normalises the tag; the getter of the same name
    // would hide it.
    this->language = DataModel::GetLanguage(language);
}

void StartupProduct::SetVersion(const QString& version)
{
    this->version = Core::Version(version);
}

} // namespace ZolvaInstaller::DataModel
