#include "downloadmanager/request_slots.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <utility>

namespace ZolvaInstaller::Core::DownloadManager {

RequestSlots::RequestSlots(const QList<QNetworkAccessManager*>& managers, int perManager)
    : managers(managers), running(managers.size(), 0), perManager(perManager < 1 ? 1 : perManager)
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

void RequestSlots::Send(RequestStarter start)
{
    waiting.push_back(std::move(start));
    StartWaiting();
}

qsizetype RequestSlots::FreeManager()
{
    qsizetype best = -1;
    for (qsizetype i = 0; i < managers.size(); ++i) {
        const qsizetype index = (next + i) % managers.size();
        if (running[index] < perManager && (best < 0 || running[index] < running[best])) {
            best = index;
        }
    }
    if (best >= 0) {
        next = (best + 1) % managers.size();
    }
    return best;
}

void RequestSlots::StartWaiting()
{
    if (starting) {
        // A start that ended a request at once: the loop below goes on.
        return;
    }
    starting = true;
    while (!waiting.empty()) {
        const qsizetype index = FreeManager();
        if (index < 0) {
            break;
        }
        const RequestStarter start = std::move(waiting.front());
        waiting.pop_front();
        QNetworkReply* reply = start(*managers[index]);
        if (!reply || runningOn.contains(reply)) {
            continue;
        }
        runningOn.insert(reply, index);
        ++running[index];
        connect(reply, &QObject::destroyed, this, [this](QObject* gone) { Ended(gone); });
        if (reply->isFinished()) {
            // Answered before it was counted (a canned answer): it takes no slot.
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
