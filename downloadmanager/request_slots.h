#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <deque>
#include <functional>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;

namespace ZolvaInstaller::Core::DownloadManager {

// Makes one request through the manager it is given and returns its reply;
// nullptr when the request is no longer wanted by the time it may go.
using RequestStarter = std::function<QNetworkReply*(QNetworkAccessManager&)>;

// Lets requests through a few access managers so that no manager has more
// than `perManager` of them running at once; the others wait, in the order
// they came. A manager opens a new connection to a host only for a request
// that finds none of its connections there idle, and keeps what it opened:
// so it never holds more connections to one host than it had requests
// running, and the managers together at most managers × perManager.
// Through a proxy a manager keeps its connections per target host, all of
// them to the proxy: so a manager that has served one host through a proxy
// takes a request for another host through it only once its requests have
// ended, and then first closes the connections it kept (a request that can
// go nowhere yet lets later ones pass). The proxy too never has more than
// managers × perManager connections of them. A request runs from its start
// until its reply finishes or goes. Used in the managers' thread only; made
// there, and gone before the managers are.
class RequestSlots : public QObject {
    Q_OBJECT

public:
    RequestSlots(const QList<QNetworkAccessManager*>& managers, int perManager);

    // Runs `start` at once when a manager has room for a request to
    // `target`, otherwise once one has.
    void Send(const QUrl& target, RequestStarter start);
    // A request whose route does not matter (tests).
    void Send(RequestStarter start) { Send(QUrl(), std::move(start)); }
    // Forgets the requests waiting for their turn.
    void DropWaiting() { waiting.clear(); }

    int PerManager() const { return perManager; }
    // The requests running now, in all and through `manager`, and those
    // waiting for their turn.
    int Running() const { return int(runningOn.size()); }
    int RunningThrough(const QNetworkAccessManager* manager) const;
    qsizetype Waiting() const { return waiting.size(); }
    // How often a manager closed the connections it kept through a proxy
    // to take requests for another host.
    int RouteChanges() const { return routeChanges; }

private:
    struct WaitingRequest {
        QString route; // proxy and target host; empty when not through a proxy
        RequestStarter start;
    };

    // The proxy and target host of a request through a proxy; empty for one
    // without.
    QString RouteOf(const QUrl& target) const;
    // The manager with the fewest requests running that may take one on
    // `route` (taking turns among equals), or -1.
    qsizetype FreeManager(const QString& route);
    bool AnyRoom() const;
    void StartWaiting();
    void Ended(QObject* reply);

    QList<QNetworkAccessManager*> managers;
    QList<int> running;
    // The route each manager's kept connections through a proxy lead to.
    QList<QString> routes;
    const int perManager;
    qsizetype next = 0;
    int routeChanges = 0;
    // The manager each running request went through.
    QHash<const QObject*, qsizetype> runningOn;
    std::deque<WaitingRequest> waiting;
    bool starting = false;
};

} // namespace ZolvaInstaller::Core::DownloadManager
