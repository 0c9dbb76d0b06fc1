/*
 * Hands versions to the shared namespace helper; the call is qualified because the member of the
 * same name hides it.
 */
#include "datamodel/ide/vsix_package.h"

#include "datamodel/vs_versions_p.h"

namespace ZolvaInstaller::DataModel {

void VSIXPackage::PushBackVSVersion(const QString& version)
{
    DataModel::PushBackVSVersion(
        vsVersions, version, GetId(),
        QStringLiteral("<VSIXPackage::PushBackVSVersion>. Package %1 already has VSVersion %2"));
}

} // namespace ZolvaInstaller::DataModel
