/*
 * Decides whether another user could have written or swapped a file. OwnFileRefusal resolves
 * links, checks the file itself, then climbs folder by folder up to the root; the first entry that
 * ForeignWriter objects to ends the walk with its reason.
 */
#include "core/utils/own_file.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::Core::Utils {

namespace {

bool OwnedByUs(const struct stat& status)
{
    return status.st_uid == 0 || status.st_uid == ::geteuid();
}

// Why the entry at `path` lets another user change it; empty when none can.
QString ForeignWriter(const QString& path, const struct stat& status, bool folder)
{
    if (!OwnedByUs(status)) {
        return QString("'%1' belongs to the user %2").arg(path).arg(status.st_uid);
    }
    const bool othersWrite = (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    // The sticky bit keeps others from renaming or deleting entries they do not own, so a folder
    // with mode 1777 passes while 0777 is refused. A file gets no such exception: 0664 is refused.
    if (othersWrite && !(folder && (status.st_mode & S_ISVTX) != 0)) {
        return QString("'%1' can be written by other users (mode %2)")
            .arg(path, QString::number(status.st_mode & 07777, 8));
    }
    return QString();
}

}  // namespace

QString OwnFileRefusal(const QString& path)
{
    // Empty when the file does not exist. With links resolved, the climb below visits the folders
    // that really hold the file.
    const QString file = QFileInfo(path).canonicalFilePath();
    struct stat status {};
    if (file.isEmpty() || ::stat(QFile::encodeName(file).constData(), &status) != 0) {
        return QString("'%1' cannot be examined").arg(path);
    }
    if (!S_ISREG(status.st_mode)) {
        return QString("'%1' is no regular file").arg(path);
    }
    if (const QString writer = ForeignWriter(file, status, false); !writer.isEmpty()) {
        return writer;
    }
    QString folder = QFileInfo(file).absolutePath();
    while (true) {
        if (::stat(QFile::encodeName(folder).constData(), &status) != 0) {
            return QString("the folder '%1' cannot be examined").arg(folder);
        }
        if (const QString writer = ForeignWriter(folder, status, true); !writer.isEmpty()) {
            return "the folder " + writer;
        }
        // The root is examined like the other folders before the walk ends here.
        if (folder == "/") {
            return QString();
        }
        folder = QFileInfo(folder).absolutePath();
    }
}

}  // namespace ZolvaInstaller::Core::Utils
