#include "stowkeeper/installunits/file_list_naming.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "stowkeeper/installunits/unit_paths_p.h"
#include "stowkeeper/utils/string_list.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace ZolvaInstaller::InstallUnits {

QString FileListCacheFor(const QString& packageCacheFolder, const QString& installationFolder)
{
    const QByteArray digest =
        QCryptographicHash::hash(CleanAbsolutePath(installationFolder).toUtf8(), QCryptographicHash::Sha256);
    return Core::IO::JoinPath(packageCacheFolder,
                              QString("filelist-%1.cache").arg(QString::fromLatin1(digest.toHex().left(16))));
}

QString LegacyFileListCache(const QString& packageCacheFolder)
{
    return Core::IO::JoinPath(packageCacheFolder, Core::fileListCacheFileName);
}

QString ExistingFileListCache(const QString& packageCacheFolder, const QString& installationFolder)
{
    const QString own = FileListCacheFor(packageCacheFolder, installationFolder);
    if (QFileInfo::exists(own)) {
        return own;
    }
    const QString legacy = LegacyFileListCache(packageCacheFolder);
    return QFileInfo::exists(legacy) ? legacy : own;
}

QSet<QString> PathsListedByOthers(const QString& cacheRoot, const QString& exceptList)
{
    QSet<QString> listed;
    if (cacheRoot.isEmpty()) {
        return listed;
    }
    const QString skipped = CleanAbsolutePath(exceptList);
    const QFileInfoList packages = QDir(cacheRoot).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& package : packages) {
        const QFileInfoList lists =
            QDir(package.filePath()).entryInfoList({"filelist*.cache"}, QDir::Files | QDir::NoSymLinks);
        for (const QFileInfo& list : lists) {
            if (CleanAbsolutePath(list.filePath()) == skipped) {
                continue;
            }
            Core::Utils::StringList entries;
            try {
                entries.LoadFromFile(list.filePath());
            } catch (const Core::CoreException& e) {
                Core::Log::LogWarning(
                    QString("Cannot read the file list '%1': %2").arg(list.filePath(), e.GetReason()));
                continue;
            }
            for (const QString& entry : std::as_const(entries)) {
                listed.insert(CleanAbsolutePath(entry));
            }
        }
    }
    return listed;
}

} // namespace ZolvaInstaller::InstallUnits
