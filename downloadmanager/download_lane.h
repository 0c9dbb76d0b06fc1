#pragma once

#include "downloadmanager/file_downloader.h"
#include "downloadmanager/request_slots.h"

#include <QList>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QObject;
class QThread;

namespace ZolvaInstaller::Core::DownloadManager {

// A thread with an event loop of its own and the access managers made in
// it. A batch spreads its files over a few lanes, so that their requests,
// answers, part files and digests are handled on several threads at once
// rather than all on the batch's. What a lane's files do runs in the lane's
// thread only; the batch reaches them through Post and Run. At most
// `requestsPerManager` requests run through each manager at once, the others
// wait in the lane (RequestSlots), so the lane never holds more than
// managers × requestsPerManager connections to one server. Destroying the
// lane deletes its managers in its thread, ends the thread and waits for it:
// the files it was given must be gone by then.
class DownloadLane {
public:
    // `managers`: how many access managers the lane's requests go through
    // (each has a network thread and its own connections).
    DownloadLane(int managers, int requestsPerManager);
    ~DownloadLane();
    DownloadLane(const DownloadLane&) = delete;
    DownloadLane& operator=(const DownloadLane&) = delete;

    // Moves `object` and its children into the lane's thread; called in the
    // thread `object` lives in, before anything of it runs in the lane.
    void Adopt(QObject* object);
    // Runs `work` in the lane's thread later, after what was posted before.
    void Post(std::function<void()> work);
    // Runs `work` in the lane's thread after what was posted before, and
    // returns once it is done. Never called from the lane's own thread.
    void Run(std::function<void()> work);
    // Lets the lane's requests go through its managers as they have room,
    // the one with the fewest running first; the managers are made on first
    // use. Called only in the lane's thread, like what it gives.
    RequestSender Sender();
    // Forgets the requests still waiting for their turn: their files are
    // all stopping. Called only in the lane's thread.
    void DropWaitingRequests();
    // The lane's slots, made with its managers on first use; called only in
    // the lane's thread.
    RequestSlots& Slots();

private:
    QThread* thread;
    QObject* context;
    const int managerCount;
    const int requestsPerManager;
    QList<QNetworkAccessManager*> managers;
    std::unique_ptr<RequestSlots> requestSlots;
};

} // namespace ZolvaInstaller::Core::DownloadManager
