/*
 * Creates a folder if needed and protects it, noting in a ProtectedDir the top-most folder that
 * had to be made, so that RemoveCreatedDir can later take back empty folders up to that point and
 * no further.
 */
#include "installclient/operations/protect_dir_procedure.h"

#include "core/io/file_operations.h"
#include "core/log/log.h"

#include <QDir>
#include <QFileInfo>

namespace ZolvaInstaller::InstallClient::Operations {

using Core::Log;

bool EntryExists(const QString& path)
{
    const QFileInfo info(path);
    // exists() follows links and is false for one whose target is gone; such a link still counts
    // as an entry.
    return info.exists() || info.isSymLink();
}

namespace {

// The top-most folder of `path` that does not exist yet.
QString TopMissing(const QString& path)
{
    QString top = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // With only "/a" there, "/a/b/c" climbs to "/a/b" and stops. At the file system root the
    // parent equals the folder, which ends the loop.
    for (QString parent = QFileInfo(top).absolutePath(); parent != top && !EntryExists(parent);
         parent = QFileInfo(top).absolutePath()) {
        top = parent;
    }
    return top;
}

} // namespace

bool ProtectDirProcedure(const QString& path, const QString& kind, ProtectedDir& result, bool flag)
{
    result = ProtectedDir{path, QString()};
    if (path.isEmpty()) {
        Log::LogWarning(QString("Empty %1").arg(kind));
        return true;
    }
    if (!EntryExists(path)) {
        Log::LogInfo(QString("Creating %1 '%2'").arg(kind, path));
        // Has to be found before mkpath, after which nothing is missing.
        const QString top = TopMissing(path);
        if (!QDir().mkpath(path)) {
            Log::LogError(QString("Failed to create %1 '%2'").arg(kind, path));
            return false;
        }
        // Recorded before protecting, so a failure there still lets the caller undo the creation.
        result.createdTop = top;
    }
    Log::LogInfo(QString("Protecting %1").arg(kind));
    if (!Core::IO::ProtectExistingDirectory(path, flag)) {
        Log::LogError(QString("Failed to protect %1 '%2'").arg(kind, path));
        return false;
    }
    return true;
}

void RemoveCreatedDir(const ProtectedDir& dir)
{
    if (!dir.Created()) {
        return;
    }
    const QString top = QDir::cleanPath(dir.createdTop);
    const auto isCreated = [&top](const QString& folder) { return folder == top || folder.startsWith(top + '/'); };
    const QString path = QDir::cleanPath(QFileInfo(dir.path).absoluteFilePath());
    Core::IO::RemoveEmptyDirectoriesDown(path);
    if (EntryExists(path) || path == top) {
        return;
    }
    // With top "/a/b" and path "/a/b/c/d" this removes "/a/b/c", then "/a/b"; a folder that holds
    // anything, hidden entries included, ends the climb.
    for (QString folder = QFileInfo(path).absolutePath(); isCreated(folder); folder = QFileInfo(folder).absolutePath()) {
        if (!QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System) ||
            !QDir().rmdir(folder) || folder == top) {
            return;
        }
    }
}

} // namespace ZolvaInstaller::InstallClient::Operations
