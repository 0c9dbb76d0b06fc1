#include "downloadmanager/download_lane.h"

#include "downloadmanager/network_access_manager.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <utility>

namespace ZolvaInstaller::Core::DownloadManager {

DownloadLane::DownloadLane(int managers)
    : thread(new QThread), context(new QObject), managerCount(managers < 1 ? 1 : managers)
{
    thread->setObjectName("DownloadLane");
    context->moveToThread(thread);
    thread->start(QThread::InheritPriority);
}

DownloadLane::~DownloadLane()
{
    Run([this] {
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
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

void DownloadLane::Run(std::function<void()> work)
{
    QMetaObject::invokeMethod(context, std::move(work), Qt::BlockingQueuedConnection);
}

ManagerProvider DownloadLane::Managers()
{
    return [this]() -> QNetworkAccessManager& { return NextManager(); };
}

QNetworkAccessManager& DownloadLane::NextManager()
{
    if (managers.isEmpty()) {
        for (int i = 0; i < managerCount; ++i) {
            managers.append(new NetworkAccessManager(context));
        }
    }
    next = (next + 1) % managers.size();
    return *managers[next];
}

} // namespace ZolvaInstaller::Core::DownloadManager
