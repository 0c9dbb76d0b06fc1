#include "installclient/package/location_folders.h"

#include "core/log/log.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <unistd.h>

namespace ZolvaInstaller::InstallClient {

using Core::Log;

namespace {

// Whether `folder` is `path` or one of the folders above it.
bool OnTheWayTo(const QString& folder, const QString& path)
{
    const QString cleanFolder = QDir::cleanPath(folder);
    const QString cleanPath = QDir::cleanPath(path);
    return cleanPath == cleanFolder || cleanPath.startsWith(cleanFolder == "/" ? cleanFolder : cleanFolder + '/');
}

} // namespace

bool LocationFolders::Make(const QString& folder)
{
    QStringList missing;
    for (QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
         !QFileInfo::exists(path) && !QFileInfo(path).isSymLink();) {
        missing.append(path);
        const QString parent = QFileInfo(path).path();
        if (parent == path) {
            break;
        }
        path = parent;
    }
    if (!QDir().mkpath(folder)) {
        RemoveEmptyFolders(missing);
        return false;
    }
    pending.append(missing);
    return true;
}

void LocationFolders::Accept(const QString& location)
{
    RemoveEmptyFolders(kept, location);
    kept = pending + kept;
    pending.clear();
}

void LocationFolders::Refuse()
{
    RemoveEmptyFolders(pending);
}

void LocationFolders::RemoveEmpty()
{
    Refuse();
    RemoveEmptyFolders(kept);
}

void LocationFolders::RemoveEmptyFolders(QStringList& folders, const QString& keepPath)
{
    QStringList left;
    for (const QString& folder : std::as_const(folders)) {
        if (!keepPath.isEmpty() && OnTheWayTo(folder, keepPath)) {
            left.append(folder);
            continue;
        }
        const QFileInfo info(folder);
        if (!info.exists() || info.isSymLink() || !info.isDir()) {
            continue; // gone, or no longer the folder made here
        }
        // rmdir removes only an empty folder; one with content stays.
        if (::rmdir(QFile::encodeName(folder).constData()) == 0) {
            Log::LogInfo(QString("Removed the empty folder '%1' made for an installation location.").arg(folder));
        } else if (errno != ENOTEMPTY && errno != EEXIST) {
            left.append(folder);
        }
    }
    folders = left;
}

} // namespace ZolvaInstaller::InstallClient
