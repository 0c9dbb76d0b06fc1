#pragma once

#include <QObject>
#include <QThread>

namespace ZolvaInstaller::Core::Utils {

// Moves `job` (an object without parent) to a new thread, runs `start` there
// and returns the thread. Once the job emits `done`, the thread ends and both
// the job and the thread delete themselves. Connect to `done` before calling
// this, so that no emission is missed.
//
// The thread's quit is called directly from the job's thread (it is
// thread-safe), so the thread ends even while the caller's thread is not
// running its event loop.
template <class Job, class StartResult, class... DoneArgs>
QThread* StartOnOwnThread(Job* job, StartResult (Job::*start)(), void (Job::*done)(DoneArgs...))
{
    auto* thread = new QThread;
    job->moveToThread(thread);
    QObject::connect(thread, &QThread::started, job, start);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QObject::connect(job, done, thread, &QThread::quit, Qt::DirectConnection);
    QObject::connect(job, done, job, &QObject::deleteLater);
    thread->start(QThread::InheritPriority);
    return thread;
}

// Ends a thread started by StartOnOwnThread and waits until its job has
// finished and been deleted. Ask the job to stop first. Call it from the
// thread that started the job; a thread that is gone already is a null
// pointer here.
inline void QuitAndWait(QThread* thread)
{
    if (thread) {
        thread->quit();
        thread->wait();
    }
}

}  // namespace ZolvaInstaller::Core::Utils
