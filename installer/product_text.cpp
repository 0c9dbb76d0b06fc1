#include "installer/product_text.h"

#include "datamodel/manifest.h"

namespace ZolvaInstaller::InstallClient {

QString ProductText(const QString& id, const QString& version, const QString& language)
{
    return version.isEmpty() ? id : DataModel::Manifest::GenerateObjectId(id, version, language);
}

} // namespace ZolvaInstaller::InstallClient
