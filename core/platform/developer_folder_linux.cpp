/*
 * Reads the environment variable on each call and falls back to a fixed folder.
 */
#include "core/platform/developer_folder.h"

#include <QtGlobal>

namespace ZolvaInstaller::Core::Platform {

QString DeveloperSupportFolder()
{
    QString folder = qEnvironmentVariable("ZOLVA_DEVELOPER_FOLDER");
    if (folder.isEmpty()) {
        return QStringLiteral("/Library/Application Support/Developer/");
    }
    // "/tmp/dev" becomes "/tmp/dev/", while "/tmp/dev/" stays.
    if (!folder.endsWith('/')) {
        folder += '/';
    }
    return folder;
}

} // namespace ZolvaInstaller::Core::Platform
