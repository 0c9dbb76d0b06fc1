/*
 * Passes the registered fields through the mapper and its result on to the poster, unless sending
 * is switched off or one of the two is absent.
 */
#include "stat/stat_sender.h"

#include "core/log/log.h"
#include "stat/i_map.h"
#include "stat/i_post.h"

namespace ZolvaInstaller::Core::Stat {

bool StatSender::DisableSendingStatistics()
{
    // Only the exact text "1" switches sending off; "true" or "yes" leaves it on.
    if (qEnvironmentVariable("ZOLVA_STATISTICS_DISABLE") == "1") {
        Log::LogInfo("Statistics is not sending due to ZOLVA_STATISTICS_DISABLE is set to 1");
        return true;
    }
    return false;
}

DownloadManager::IReplyRequest* StatSender::Send(const QMap<QString, QString>& fields,
                                                 DownloadManager::IDownloadManager* manager)
{
    if (DisableSendingStatistics()) {
        return nullptr;
    }
    if (!mapper) {
        Log::LogError("Mapper is not set");
        return nullptr;
    }
    if (!poster) {
        Log::LogError("Poster is not set");
        return nullptr;
    }
    return poster->Post(mapper->Map(fields), manager);
}

} // namespace ZolvaInstaller::Core::Stat
