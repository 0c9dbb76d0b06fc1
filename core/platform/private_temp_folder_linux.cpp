#include "core/platform/private_temp_folder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::Core::Platform {

namespace {

// Whether `path` itself (a link is not followed) is of the file type `type`,
// owned by the effective user and writable by nobody else.
bool IsPrivate(const QString& path, mode_t type)
{
    struct stat info {};
    if (lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return false;
    }
    return (info.st_mode & S_IFMT) == type && info.st_uid == geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

bool IsPrivateFolder(const QString& path)
{
    return IsPrivate(path, S_IFDIR);
}

bool EnsurePrivateFolder(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    if (mkdir(encoded.constData(), 0700) != 0 && errno == ENOENT) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        mkdir(encoded.constData(), 0700);
    }
    return IsPrivateFolder(path);
}

bool IsPrivateFile(const QString& path)
{
    return IsPrivate(path, S_IFREG);
}

namespace {

bool MadeOrPrivate(const QString& folder)
{
    return (mkdir(QFile::encodeName(folder).constData(), 0700) == 0 || errno == EEXIST) && IsPrivateFolder(folder);
}

} // namespace

QString UsablePrivateFolder(const QString& wanted)
{
    if (MadeOrPrivate(wanted)) {
        return wanted;
    }
    // One stable folder per user beside it, which every later run uses too,
    // rather than a new folder per run.
    const QString perUser = wanted + u'.' + QString::number(geteuid());
    if (MadeOrPrivate(perUser)) {
        return perUser;
    }
    const QByteArray encoded = QFile::encodeName(wanted);
    QByteArray pattern = encoded + ".XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        qWarning("Log folder %s cannot be used safely and no private folder could be made: %s",
                 encoded.constData(), std::strerror(errno));
        return QString();
    }
    qWarning("Log folder %s is not a private folder of this user; using %s instead",
             encoded.constData(), pattern.constData());
    return QFile::decodeName(pattern);
}

}  // namespace ZolvaInstaller::Core::Platform
