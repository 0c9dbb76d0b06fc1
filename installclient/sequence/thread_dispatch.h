#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <utility>

namespace ZolvaInstaller::InstallClient {

// Runs `work` in the object's thread: at once when called there, else queued
// to that thread (dropped if the object is destroyed first).
template <class Work> void RunInThreadOf(QObject* object, Work work)
{
    if (QThread::currentThread() == object->thread()) {
        work();
    } else {
        QMetaObject::invokeMethod(object, std::move(work), Qt::QueuedConnection);
    }
}

} // namespace ZolvaInstaller::InstallClient
