#pragma once

#include <QRegularExpression>
#include <QString>

namespace ZolvaInstaller::Core::DownloadManager {

// A URL, or any text holding URLs (such as a network error text), as log
// lines and messages show it: without user names and passwords.
inline QString UrlForLog(const QString& text)
{
    static const QRegularExpression userInfo("([A-Za-z][A-Za-z0-9+.-]*://)[^/?#@\\s]*@");
    if (!text.contains('@')) {
        return text;
    }
    QString shown = text;
    return shown.replace(userInfo, "\\1");
}

} // namespace ZolvaInstaller::Core::DownloadManager
