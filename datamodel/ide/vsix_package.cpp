#include "datamodel/ide/vsix_package.h"

#include "core/log/log.h"

namespace ZolvaInstaller::DataModel {

void VSIXPackage::PushBackVSVersion(const QString& version)
{
    if (!AppendIfAbsent(vsVersions, Core::Version(version))) {
        Core::Log::LogWarning(QStringLiteral("<VSIXPackage::PushBackVSVersion>. Package %1 already has VSVersion %2")
                                  .arg(GetId(), version));
    }
}

} // namespace ZolvaInstaller::DataModel
