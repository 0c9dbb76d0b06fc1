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
    while (at != QLatin1String("/") && ::lstat(QFile::encodeName(at).constData(), &status) != 0) {
        at = QFileInfo(at).path();
    }
    return at;
}

// Why another user could change the folder where the missing log folder is
// to be made, or the way to it; empty when none can. A folder that keeps its
// entries to their owners (the sticky bit, as the shared temporary folder)
// is sound here: what is made in it is this user's.
QString ReasonFolderForNewEntriesIsReplaceable(const QString& folder)
{
    struct stat status {};
    const bool stickyOfOurs = ::lstat(QFile::encodeName(folder).constData(), &status) == 0 &&
                              S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX) != 0 &&
                              (status.st_uid == 0 || status.st_uid == ::geteuid());
    if (stickyOfOurs && folder != QLatin1String("/")) {
        return IO::ReasonPathIsReplaceable(QFileInfo(folder).path(), ::geteuid());
    }
    return IO::ReasonPathIsReplaceable(folder, ::geteuid());
}

} // namespace

QString LogFolderRefusal(const QString& folder)
{
    const QString nearest = NearestExisting(folder);
    const QString reason = nearest == folder ? IO::ReasonPathIsReplaceable(folder, ::geteuid())
                                             : ReasonFolderForNewEntriesIsReplaceable(nearest);
    if (!reason.isEmpty()) {
        return reason;
    }
    if (!Platform::EnsurePrivateFolder(folder)) {
        return QString("'%1' is no folder of this user that nobody else can write").arg(folder);
    }
    return IO::ReasonPathIsReplaceable(folder, ::geteuid());
}

} // namespace ZolvaInstaller::Core
