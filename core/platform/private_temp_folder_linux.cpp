#include "core/platform/private_temp_folder.h"

#include <QByteArray>
#include <QFile>
#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::Core::Platform {

bool IsPrivateFolder(const QString& path)
{
    struct stat info {};
    if (lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return false;
    }
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

QString UsablePrivateFolder(const QString& wanted)
{
    const QByteArray encoded = QFile::encodeName(wanted);
    if (mkdir(encoded.constData(), 0700) == 0 || errno == EEXIST) {
        if (IsPrivateFolder(wanted)) {
            return wanted;
        }
    }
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
