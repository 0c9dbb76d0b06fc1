#pragma once

#include <QMetaType>
#include <QString>

namespace ZolvaInstaller::Core::DownloadManager {

// One file to fetch: the source URL as the caller gives it (the URL
// replacement table is applied when the request is made) and the target path.
struct Job {
    QString url;
    QString path;

    friend bool operator==(const Job& a, const Job& b) { return a.url == b.url && a.path == b.path; }
};

} // namespace ZolvaInstaller::Core::DownloadManager

Q_DECLARE_METATYPE(ZolvaInstaller::Core::DownloadManager::Job)
