#pragma once

#include <QHash>
#include <QList>
#include <QObject>

#include <deque>
#include <functional>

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
// so it never holds more connections to one host (or proxy) than it had
// requests running, and the managers together at most managers × perManager.
// A request runs from its start until its reply finishes or goes. Used in
// the managers' thread only; made there, and gone before the managers are.
class RequestSlots : public QObject {
    Q_OBJECT

public:
    RequestSlots(const QList<QNetworkAccessManager*>& managers, int perManager);

    // Runs `start` at once when a manager has room, otherwise once one has.
    void Send(RequestStarter start);
    // Forgets the requests waiting for their turn.
    void DropWaiting() { waiting.clear(); }

    int PerManager() const { return perManager; }
    // The requests running now, in all and through `manager`, and those
    // waiting for their turn.
    int Running() const { return int(runningOn.size()); }
    int RunningThrough(const QNetworkAccessManager* manager) const;
    qsizetype Waiting() const { return waiting.size(); }

private:
    // The manager with the fewest requests running (taking turns among
    // equals), or -1 when every one has perManager.
    qsizetype FreeManager();
    void StartWaiting();
    void Ended(QObject* reply);

    QList<QNetworkAccessManager*> managers;
    QList<int> running;
    const int perManager;
    qsizetype next = 0;
    // The manager each running request went through.
    QHash<const QObject*, qsizetype> runningOn;
    std::deque<RequestStarter> waiting;
    bool starting = false;
};

} // namespace ZolvaInstaller::Core::DownloadManager
