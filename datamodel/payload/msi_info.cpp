/*
 * Checks the MSI codes and parses the version before a field is assigned, so a setter that throws
 * leaves its old value in place.
 */
#include "datamodel/payload/msi_info.h"

#include "datamodel/text_format_p.h"

namespace ZolvaInstaller::DataModel {

void MsiInfo::SetProductCode(const QString& code)
{
    TextFormat::CheckMsiProductCode(code);
    productCode = code;
}

void MsiInfo::SetUpgradeCode(const QString& code)
{
    TextFormat::CheckMsiUpgradeCode(code);
    upgradeCode = code;
}

void MsiInfo::SetProductVersion(const QString& version)
{
    productVersion = Core::Version(version);
}

} // namespace ZolvaInstaller::DataModel
