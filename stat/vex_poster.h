#pragma once

#include "stat/i_post.h"

namespace ZolvaInstaller::Core::Stat {

// Writes the mapped fields as the event's JSON body and posts it through the
// download manager, to the test service when ZOLVA_STATISTICS_TEST is "1".
class VexPoster : public IPost {
public:
    DownloadManager::IReplyRequest* Post(const QMap<QString, QString>& mapped,
                                         DownloadManager::IDownloadManager* manager) override;

    // {"Event": {"EventId", "EventTime", "EventKey", "ContextData": [{"key",
    // "value"} per mapped field but EventTime, in key order], "DomainId",
    // "SessionId"}}
    QString BuildRequest(const QMap<QString, QString>& mapped);

    // The address the event goes to.
    static QString TargetUrl();
};

} // namespace ZolvaInstaller::Core::Stat
