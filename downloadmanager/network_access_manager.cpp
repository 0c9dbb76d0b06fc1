/*
 * Sends each request one of two ways, fixed at construction: through Qt with its idle time
 * watched, or, while suppressed, to a ready-made failure.
 */
#include "downloadmanager/network_access_manager.h"

#include "core/utils/platform_info.h"
#include "downloadmanager/idle_watch.h"
#include "downloadmanager/proxy_settings.h"
#include "downloadmanager/suppressed_internet_network_reply.h"

namespace ZolvaInstaller::Core::DownloadManager {

const char* const suppressedReplyBody = "<html><body><h1>Internet connection is suppressed</h1></body></html>";

NetworkAccessManager::NetworkAccessManager(QObject* parent)
    : QNetworkAccessManager(parent), suppressed(Utils::IsInternetSuppressed())
{
    // The manager takes ownership of the factory and deletes it.
    setProxyFactory(new ProxyFactory);
}

QNetworkReply* NetworkAccessManager::createRequest(QNetworkAccessManager::Operation op, const QNetworkRequest& request,
                                                   QIODevice* outgoingData)
{
    if (!suppressed) {
        const QNetworkRequest sent = TakeOverTransferTimeout(request);
        QNetworkReply* reply = QNetworkAccessManager::createRequest(op, sent, outgoingData);
        if (reply) {
            // Needs `sent`, not `request`: only the copy carries the noted limit, and without it
            // no watch would start.
            WatchIdle(*reply, sent);
        }
        return reply;
    }
    // The operation and its data play no part here: a POST fails just like a GET.
    auto* reply =
        new SuppressedInternetNetworkReply(403, "Suppressed", "text/html", QNetworkReply::ConnectionRefusedError,
                                           "Internet connection is suppressed", nullptr);
    reply->Post(suppressedReplyBody);
    return reply;
}

} // namespace ZolvaInstaller::Core::DownloadManager
