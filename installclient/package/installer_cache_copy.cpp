#include "installclient/package/installer_cache_copy.h"

#include "core/core_exception.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "core/utils/file_remover.h"

#include <QDir>
#include <QFileInfo>

namespace ZolvaInstaller::InstallClient {

using Core::Log;

QString InstallerCacheCopyFolder(const QString& root, const QString& objectId, const QString& refusal)
{
    const bool plainName = !objectId.isEmpty() && !objectId.contains('/') && !objectId.contains('\\') &&
                           objectId != "." && objectId != "..";
    if (root.isEmpty() || QDir::isRelativePath(root) || !plainName) {
        Log::LogWarning(QString("%1: the location '%2' is not an absolute folder with the package's folder directly "
                                "below it.")
                            .arg(refusal.arg(objectId), root));
        return QString();
    }
    return QFileInfo(Core::IO::JoinPath(root, objectId)).absoluteFilePath();
}

void RemoveInstallerCacheCopy(const QString& root, const QString& objectId)
{
    try {
        const QString folder = InstallerCacheCopyFolder(root, objectId, "The installer cache of '%1' is not removed");
        if (folder.isEmpty()) {
            return;
        }
        Log::LogInfo(QString("Removing cache dir: '%1'.").arg(folder));
        Core::Utils::FileRemover remover(folder, {}, true);
        remover.Execute();
    } catch (const Core::CoreException& exception) {
        Log::LogWarning(
            QString("Exception occured during removal of installer cache: '%1'").arg(exception.GetReason()));
    }
}

} // namespace ZolvaInstaller::InstallClient
