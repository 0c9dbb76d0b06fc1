#include "downloadmanager/partial_file.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>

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

bool Replace(const QString& partial, const QString& target, QString& error)
{
    std::error_code failure;
    if (IsReplaceable(target)) {
        std::filesystem::rename(partial.toStdString(), target.toStdString(), failure);
    } else {
        failure = std::make_error_code(std::errc::is_a_directory);
    }
    if (!failure) {
        return true;
    }
    error = QString::fromStdString(failure.message());
    QFile::remove(partial);
    return false;
}

} // namespace ZolvaInstaller::Core::DownloadManager::PartialFile
