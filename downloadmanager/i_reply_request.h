#pragma once

#include "downloadmanager/net_response.h"

#include <QObject>

namespace ZolvaInstaller::Core::DownloadManager {

// Base of every request handle. `finished` carries the result, once per
// handle. An implementation that fails before any network activity emits
// `finishedInternalQueued` instead; the handle re-emits it as `finished` one
// event-loop turn later, after the caller has had the chance to connect.
class IReplyRequest : public QObject {
    Q_OBJECT

public:
    IReplyRequest();

signals:
    void finished(Core::DownloadManager::NetResponse mNetResponse);
    void finishedInternalQueued(Core::DownloadManager::NetResponse mNetResponse);

private slots:
    void downloadCompleteInternalQueued(Core::DownloadManager::NetResponse mNetResponse);
};

} // namespace ZolvaInstaller::Core::DownloadManager
