#pragma once

#include "downloadmanager/download_fwd.h"

#include <QMap>
#include <QString>

namespace ZolvaInstaller::Core::Stat {

class IMap;
class IPost;

// Joins one mapper and one poster (both borrowed); ZOLVA_STATISTICS_DISABLE
// set to "1" switches sending off.
class StatSender {
public:
    StatSender(IMap* mapper, IPost* poster) : mapper(mapper), poster(poster) {}

    // Maps and posts the fields; null when nothing was sent.
    DownloadManager::IReplyRequest* Send(const QMap<QString, QString>& fields,
                                         DownloadManager::IDownloadManager* manager);

    static bool DisableSendingStatistics();

private:
    IMap* mapper;
    IPost* poster;
};

} // namespace ZolvaInstaller::Core::Stat
