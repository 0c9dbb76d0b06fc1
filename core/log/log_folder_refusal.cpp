/*
 * Checks the existing part of a folder's path before making anything, then checks the finished
 * folder again; the first reason found is returned, and an empty text means the folder may be
 * used.
 */
#include "core/log/log_folder_refusal.h"

#include "core/io/replaceable_path.h"
#include "core/platform/private_temp_folder.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::Core {

namespace {

// The folder itself, or the nearest folder above it that exists.
QString NearestExisting(const QString& folder)
{
    QString at = folder;
    struct stat status {};
    // With /a present and /a/b missing, /a/b/c yields /a. A dangling link counts as existing,
    // since lstat does not follow it.
    while (at != QLatin1String("/") && ::lstat(QFile::encodeName(at).constData(), &status) != 0) {
        at = QFileInfo(at).path();
    }
    return at;
}

} // namespace

QString LogFolderRefusal(const QString& folder)
{
    const QString nearest = NearestExisting(folder);
    const QString reason = nearest == folder ? IO::ReasonPathIsReplaceable(folder, ::geteuid())
                                             : IO::ReasonFolderForNewEntriesIsReplaceable(nearest, ::geteuid());
    if (!reason.isEmpty()) {
        return reason;
    }
    if (!Platform::EnsurePrivateFolder(folder)) {
        return QString("'%1' is no folder of this user that nobody else can write").arg(folder);
    }
    return IO::ReasonPathIsReplaceable(folder, ::geteuid());
}

} // namespace ZolvaInstaller::Core
