#include "downloadmanager/request_slots.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>

#include <utility>

namespace ZolvaInstaller::Core::DownloadManager {

RequestSlots::RequestSlots(const QList<QNetworkAccessManager*>& managers, int perManager)
    : managers(managers), running(managers.size(), 0), routes(managers.size()),
      perManager(perManager < 1 ? 1 : perManager)
{
    for (QNetworkAccessManager* manager : managers) {
        // The manager tells of a finished reply before anything connected to
        // the reply hears of it: the next request goes out while the one that
        // ended is still being dealt with.
        connect(manager, &QNetworkAccessManager::finished, this, [this](QNetworkReply* reply) { Ended(reply); });
    }
}

int RequestSlots::RunningThrough(const QNetworkAccessManager* manager) const
{
    const qsizetype index = managers.indexOf(manager);
    return index < 0 ? 0 : running[index];
}

void RequestSlots::Send(const QUrl& target, RequestStarter start)
{
    waiting.push_back(WaitingRequest{RouteOf(target), std::move(start)});
    StartWaiting();
}

QString RequestSlots::RouteOf(const QUrl& target) const
{
    if (target.isEmpty() || managers.isEmpty()) {
        return {};
    }
    // The managers given make the same choice: a proxy of their own, or
    // their factory's, or the process's.
    const QNetworkAccessManager* manager = managers.first();
    QNetworkProxy proxy = manager->proxy();
    if (proxy.type() == QNetworkProxy::DefaultProxy) {
        const QNetworkProxyQuery query(target);
        QNetworkProxyFactory* factory = manager->proxyFactory();
        const QList<QNetworkProxy> proxies =
            factory ? factory->queryProxy(query) : QNetworkProxyFactory::proxyForQuery(query);
        proxy = proxies.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy) : proxies.first();
    }
    if (proxy.type() == QNetworkProxy::NoProxy || proxy.type() == QNetworkProxy::DefaultProxy) {
        return {};
    }
    return QString("%1:%2 %3://%4:%5")
        .arg(proxy.hostName())
        .arg(proxy.port())
        .arg(target.scheme().toLower(), target.host().toLower())
        .arg(target.port(target.scheme().compare("https", Qt::CaseInsensitive) == 0 ? 443 : 80));
}

qsizetype RequestSlots::FreeManager(const QString& route)
{
    qsizetype best = -1;
    qsizetype idleElsewhere = -1;
    for (qsizetype i = 0; i < managers.size(); ++i) {
        const qsizetype index = (next + i) % managers.size();
        if (running[index] >= perManager) {
            continue;
        }
        if (route.isEmpty() || routes[index].isEmpty() || routes[index] == route) {
            if (best < 0 || running[index] < running[best]) {
                best = index;
            }
        } else if (running[index] == 0 && idleElsewhere < 0) {
            idleElsewhere = index;
        }
    }
    if (best < 0 && idleElsewhere >= 0) {
        // Its connections through the proxy lead to another host: they go
        // before it opens others (nothing of it runs now).
        best = idleElsewhere;
        managers[best]->clearConnectionCache();
        ++routeChanges;
    }
    if (best >= 0) {
        if (!route.isEmpty()) {
            routes[best] = route;
        }
        next = (best + 1) % managers.size();
    }
    return best;
}

bool RequestSlots::AnyRoom() const
{
    for (const int count : running) {
        if (count < perManager) {
            return true;
        }
    }
    return false;
}

void RequestSlots::StartWaiting()
{
    if (starting) {
        // A start that ended a request at once: the loop below goes on.
        return;
    }
    starting = true;
    // In the order they came; one that can go nowhere yet (its route is
    // another's) lets the later ones pass. By position: a start may add to
    // the list or clear it.
    for (std::size_t position = 0; position < waiting.size() && AnyRoom();) {
        const qsizetype index = FreeManager(waiting[position].route);
        if (index < 0) {
            ++position;
            continue;
        }
        const RequestStarter start = std::move(waiting[position].start);
        waiting.erase(waiting.begin() + qsizetype(position));
        QNetworkReply* reply = start(*managers[index]);
        if (!reply || runningOn.contains(reply)) {
            continue;
        }
        runningOn.insert(reply, index);
        ++running[index];
        connect(reply, &QObject::destroyed, this, [this](QObject* gone) { Ended(gone); });
        if (reply->isFinished()) {
            // Answered before it was counted (a canned answer): it takes no
            // slot. Ended starts nothing while this loop runs.
            Ended(reply);
        }
    }
    starting = false;
}

void RequestSlots::Ended(QObject* reply)
{
    const auto found = runningOn.constFind(reply);
    if (found == runningOn.cend()) {
        return;
    }
    --running[found.value()];
    runningOn.erase(found);
    reply->disconnect(this);
    StartWaiting();
}

} // namespace ZolvaInstaller::Core::DownloadManager
