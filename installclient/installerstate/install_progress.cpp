#include "installclient/installerstate/install_progress.h"

namespace ZolvaInstaller::InstallClient {

ComponentInstallProgress::ComponentInstallProgress(const QString& action, const QString& componentName,
                                                   unsigned int index, unsigned int count)
    : InstallProgressBase(action), componentName(componentName), operationIndex(index), operationCount(count)
{
}

QString ComponentInstallProgress::GetMessage() const
{
    // One pass, so a "%n" inside the texts stays as it is.
    return QString("%1 %2 of %3: %4")
        .arg(InstallProgressBase::GetMessage(), QString::number(operationIndex), QString::number(operationCount),
             componentName);
}

} // namespace ZolvaInstaller::InstallClient
