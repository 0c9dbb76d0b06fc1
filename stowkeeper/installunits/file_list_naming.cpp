/*
 * Derives the names of a package's list and removal note from a digest of the installation folder,
 * and reads the lists back across the whole cache. The folder is cleaned before hashing and list
 * paths are cleaned before comparing, so lookups do not depend on how a path was spelled. Nothing
 * here creates or changes a file.
 */
#include "stowkeeper/installunits/file_list_naming.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "stowkeeper/installunits/registered_file_lists.h"
#include "stowkeeper/installunits/unit_paths_p.h"
#include "stowkeeper/utils/string_list.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace ZolvaInstaller::InstallUnits {

namespace {

// The 16 hex digits of the folder's SHA-256 that name its files in a
// package's cache folder.
QString FolderDigest(const QString& installationFolder)
{
    const QByteArray digest =
        QCryptographicHash::hash(CleanAbsolutePath(installationFolder).toUtf8(), QCryptographicHash::Sha256);
    // Keeps 16 of the 64 hex digits, 8 of the 32 digest bytes. Changing the length or the hash
    // would make existing lists and notes unfindable.
    return QString::fromLatin1(digest.toHex().left(16));
}

} // namespace

QString FileListCacheFor(const QString& packageCacheFolder, const QString& installationFolder)
{
    return Core::IO::JoinPath(packageCacheFolder, QString("filelist-%1.cache").arg(FolderDigest(installationFolder)));
}

QString RemovalNoteFor(const QString& packageCacheFolder, const QString& installationFolder)
{
    return Core::IO::JoinPath(packageCacheFolder, QString("removal-%1.note").arg(FolderDigest(installationFolder)));
}

QFileInfoList FileListsBelow(const QString& cacheRoot)
{
    QFileInfoList all;
    const QFileInfoList packages = QDir(cacheRoot).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& package : packages) {
        // The star also matches nothing, so both "filelist.cache" and "filelist-<digits>.cache"
        // are found, while "removal-<digits>.note" is not. The search goes exactly one folder deep
        // and follows no links.
        all += QDir(package.filePath()).entryInfoList({"filelist*.cache"}, QDir::Files | QDir::NoSymLinks);
    }
    return all;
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
    // With neither file present the result names a file that does not exist, so a caller cannot
    // take the returned path as proof of a list.
    return QFileInfo::exists(legacy) ? legacy : own;
}

QSet<QString> PathsListedByOthers(const QString& cacheRoot, const QString& exceptList)
{
    QSet<QString> listed;
    // An empty path would make QDir read the current directory.
    if (cacheRoot.isEmpty()) {
        return listed;
    }
    const QString skipped = CleanAbsolutePath(exceptList);
    const std::optional<QSet<QString>> registered = RegisteredFileLists(cacheRoot);
    for (const QFileInfo& list : FileListsBelow(cacheRoot)) {
        const QString path = CleanAbsolutePath(list.filePath());
        if (path == skipped) {
            continue;
        }
        // Without registration data (nullopt) the filter is off and every other list counts, which
        // errs towards keeping files.
        if (registered && !registered->contains(path)) {
            Core::Log::LogInfo(QString("The file list '%1' belongs to no registered package; it is not counted.")
                                   .arg(list.filePath()));
            continue;
        }
        Core::Utils::StringList entries;
        try {
            entries.LoadFromFile(list.filePath());
        } catch (const Core::CoreException& e) {
            Core::Log::LogWarning(QString("Cannot read the file list '%1': %2").arg(list.filePath(), e.GetReason()));
            continue;
        }
        for (const QString& entry : std::as_const(entries)) {
            // Callers must look up clean absolute paths, since that is the form stored here.
            listed.insert(CleanAbsolutePath(entry));
        }
    }
    return listed;
}

} // namespace ZolvaInstaller::InstallUnits
