/*
 * Derives the part file's path and decides whether a target may be replaced; a path where nothing
 * exists yet counts as replaceable.
 */
#include "downloadmanager/partial_file.h"

#include <QFileInfo>

namespace ZolvaInstaller::Core::DownloadManager::PartialFile {

QString TargetOf(const QString& path)
{
    return path;
}

QString PathFor(const QString& target)
{
    return target + ".part";
}

bool IsReplaceable(const QString& target)
{
    const QFileInfo existing(target);
    return !existing.exists() || existing.isFile();
}

} // namespace ZolvaInstaller::Core::DownloadManager::PartialFile
