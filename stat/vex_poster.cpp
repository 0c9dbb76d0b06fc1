/*
 * Wraps the mapped fields and the built-in settings into one JSON body, picks the address and
 * hands both to the download manager. The request object that comes back is passed on unchanged.
 */
#include "stat/vex_poster.h"

#include "core/json/json.h"
#include "core/log/log.h"
#include "downloadmanager/i_download_manager.h"
#include "stat/stat_settings.h"

namespace ZolvaInstaller::Core::Stat {

QString VexPoster::BuildRequest(const QMap<QString, QString>& mapped)
{
    const StatSettings& settings = StatSettings::Built();
    Json::JsonArray context;
    // QMap iterates in key order, so equal fields give the same list whatever order they were
    // inserted in.
    for (auto it = mapped.cbegin(); it != mapped.cend(); ++it) {
        if (it.key() == "EventTime") {
            continue;
        }
        Json::JsonObject element;
        element.InsertMember("key", it.key());
        element.InsertMember("value", it.value());
        context.PushBack(element);
    }
    Json::JsonObject event;
    // This is the event type from the settings. A mapped field also called "EventId" is a
    // different value and stays in the context list.
    event.InsertMember("EventId", settings.eventTypeId);
    event.InsertMember("EventTime", mapped.value("EventTime"));
    event.InsertMember("EventKey", settings.eventKey);
    event.InsertMember("ContextData", context);
    event.InsertMember("DomainId", settings.domainId);
    event.InsertMember("SessionId", QString(statSessionId));
    Json::JsonObject body;
    body.InsertMember("Event", event);
    return body.Stringify(true);
}

QString VexPoster::TargetUrl()
{
    const StatSettings& settings = StatSettings::Built();
    // Read anew on each call; a value other than "1" selects the release address.
    return qEnvironmentVariable("ZOLVA_STATISTICS_TEST") == "1" ? settings.debugUrl : settings.releaseUrl;
}

DownloadManager::IReplyRequest* VexPoster::Post(const QMap<QString, QString>& mapped,
                                                DownloadManager::IDownloadManager* manager)
{
    // Null tells the caller that nothing was sent, the same answer as when sending is switched
    // off.
    if (!manager) {
        Log::LogError("Post::downloadManager is NULL");
        return nullptr;
    }
    const QString body = BuildRequest(mapped);
    // The key is removed from the logged copy only; the body posted below still carries it.
    Log::LogInfo(HideEventKey(QString("Statistics POST request: %1").arg(body)));
    const QMap<QByteArray, QByteArray> headers = {{"content-type", "application/json"}, {"charset", "UTF-8"}};
    return manager->PostRequest(TargetUrl(), body, headers);
}

} // namespace ZolvaInstaller::Core::Stat
