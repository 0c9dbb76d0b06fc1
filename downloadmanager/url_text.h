#pragma once

#include "core/commandline/credential_mask.h"

#include <QString>
#include <QUrl>

namespace ZolvaInstaller::Core::DownloadManager {

// A URL as log lines and messages show it: without user name and password.
inline QString UrlForLog(const QString& url)
{
    const QUrl parsed(url, QUrl::TolerantMode);
    if (!parsed.isValid()) {
        return CommandLine::MaskCredentials(url);
    }
    return parsed.userInfo().isEmpty() ? url : parsed.adjusted(QUrl::RemoveUserInfo).toString();
}

} // namespace ZolvaInstaller::Core::DownloadManager
