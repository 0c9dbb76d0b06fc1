#include "installclient/package/location_folders.h"

#include "core/io/file_operations.h"
#include "core/log/log.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

#include <sys/stat.h>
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
    for (const QString& made : std::as_const(missing)) {
        struct stat status;
        if (::lstat(QFile::encodeName(made).constData(), &status) == 0 && S_ISDIR(status.st_mode)) {
            identities.insert(made, {quint64(status.st_dev), quint64(status.st_ino)});
        }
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

void LocationFolders::RemoveEmptyFolders(QStringList& folders, const QString& keepPath) const
{
    QStringList left;
    for (const QString& folder : std::as_const(folders)) {
        if (!keepPath.isEmpty() && OnTheWayTo(folder, keepPath)) {
            left.append(folder);
            continue;
        }
        // Only the folder made here: a folder the user removed and made
        // again, or a link in its place, is not.
        struct stat status;
        if (::lstat(QFile::encodeName(folder).constData(), &status) != 0 || !S_ISDIR(status.st_mode) ||
            identities.value(folder) != std::pair<quint64, quint64>(quint64(status.st_dev), quint64(status.st_ino))) {
            continue; // gone, or no longer the folder made here
        }
        // Reached without following a link on the way (a folder above it
        // replaced by one leads nowhere), and only while it is empty.
        const bool reachable = Core::IO::RemoveFSEntries({folder}).isEmpty();
        if (::lstat(QFile::encodeName(folder).constData(), &status) != 0) {
            Log::LogInfo(QString("Removed the empty folder '%1' made for an installation location.").arg(folder));
        } else if (!reachable || QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                       QDir::NoDotAndDotDot)) {
            left.append(folder);
        }
    }
    folders = left;
}

} // namespace ZolvaInstaller::InstallClient
