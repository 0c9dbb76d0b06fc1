#pragma once

#include "downloadmanager/download_fwd.h"

#include <QMap>
#include <QString>

namespace ZolvaInstaller::Core::Stat {

// Sends the mapped fields; null when nothing was sent.
class IPost {
public:
    virtual DownloadManager::IReplyRequest* Post(const QMap<QString, QString>& mapped,
                                                 DownloadManager::IDownloadManager* manager) = 0;

protected:
    ~IPost() = default;
};

} // namespace ZolvaInstaller::Core::Stat
