/*
 * Runs work on a thread of its own through a context object that lives there: Post queues a call
 * and Run queues one and waits. The access managers and request slots are made in that thread on
 * first use and deleted there by the destructor.
 */
#include "downloadmanager/download_lane.h"

#include "downloadmanager/network_access_manager.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QUrl>

#include <utility>

namespace ZolvaInstaller::Core::DownloadManager {

DownloadLane::DownloadLane(int managers, int requestsPerManager)
    : thread(new QThread), context(new QObject), managerCount(managers < 1 ? 1 : managers),
      requestsPerManager(requestsPerManager)
{
    thread->setObjectName("DownloadLane");
    context->moveToThread(thread);
    thread->start(QThread::InheritPriority);
}

DownloadLane::~DownloadLane()
{
    // Work posted earlier runs before this, as both share one queue.
    Run([this] {
        // The slots go first: the managers' replies end as they go.
        requestSlots.reset();
        qDeleteAll(managers);
        managers.clear();
    });
    thread->quit();
    thread->wait();
    // The thread has ended: nothing of the lane runs any more.
    delete context;
    delete thread;
}

void DownloadLane::Adopt(QObject* object)
{
    object->moveToThread(thread);
}

void DownloadLane::Post(std::function<void()> work)
{
    // Queued even when called from the lane's own thread, so the work does not run inside the
    // caller.
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

void DownloadLane::Run(std::function<void()> work)
{
    // From the lane's own thread this would wait for itself for ever.
    QMetaObject::invokeMethod(context, std::move(work), Qt::BlockingQueuedConnection);
}

RequestSender DownloadLane::Sender()
{
    // Holds a bare pointer to the lane, so the sender must not be used after it.
    return [this](const QUrl& target, RequestStarter start) { Slots().Send(target, std::move(start)); };
}

void DownloadLane::DropWaitingRequests()
{
    if (requestSlots) {
        requestSlots->DropWaiting();
    }
}

RequestSlots& DownloadLane::Slots()
{
    if (!requestSlots) {
        for (int i = 0; i < managerCount; ++i) {
            managers.append(new NetworkAccessManager(context));
        }
        requestSlots = std::make_unique<RequestSlots>(managers, requestsPerManager);
    }
    return *requestSlots;
}

} // namespace ZolvaInstaller::Core::DownloadManager
