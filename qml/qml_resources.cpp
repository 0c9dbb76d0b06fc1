/*
 * Checks that the QML and font resources are registered by probing one file of each.
 */
#include "qml/qml_resources.h"

#include <QFile>

namespace ZolvaInstaller::Qml {

bool EnsureResources()
{
    return QFile::exists(QStringLiteral(":/qml/Constants/qmldir")) &&
           QFile::exists(QStringLiteral(":/fonts/ZolvaClear_Rg.ttf"));
}

} // namespace ZolvaInstaller::Qml
