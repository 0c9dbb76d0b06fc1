/*
 * Cuts the folder from a path textually; the file need not exist.
 */
#include "ui/utilities_helper.h"

#include <QFileInfo>

namespace ZolvaInstaller::InstallClient::UI {

QString UtilitiesHelper::GetPath(const QString& filePath) const
{
    return QFileInfo(filePath).path();
}

} // namespace ZolvaInstaller::InstallClient::UI
