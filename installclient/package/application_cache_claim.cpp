/*
 * Ownership of the cache folder is decided by a mark file inside it: claiming makes both, and the
 * check accepts them only as a real folder and a real file, not as links.
 */
#include "installclient/package/application_cache_claim.h"

#include "core/log/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ZolvaInstaller::InstallClient {

namespace {

const QString markName = QStringLiteral(".zolva-installer-cache");

QString MarkOf(const QString& folder)
{
    return QDir(folder).filePath(markName);
}

} // namespace

bool ClaimApplicationCache(const QString& folder)
{
    if (folder.isEmpty()) {
        return false;
    }
    const QFileInfo info(folder);
    // `exists()` follows links and is false for a dangling one, hence the second question; the
    // mark check then refuses the link.
    if (info.exists() || info.isSymLink()) {
        return IsClaimedApplicationCache(folder);
    }
    QFile mark(MarkOf(folder));
    // `NewOnly` fails on a mark that another process made since the check above.
    if (!QDir().mkpath(folder) || !mark.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        Core::Log::LogWarning(QString("<Installer> The application cache '%1' cannot be made.").arg(folder));
        return false;
    }
    mark.write("This folder was made by the installer, which removes it with itself.\n");
    return true;
}

bool IsClaimedApplicationCache(const QString& folder)
{
    const QFileInfo folderInfo(folder);
    const QFileInfo markInfo(MarkOf(folder));
    return !folder.isEmpty() && folderInfo.isDir() && !folderInfo.isSymLink() && markInfo.isFile() &&
           !markInfo.isSymLink();
}

} // namespace ZolvaInstaller::InstallClient
