/*
 * Lets other threads queue calls on an executor it does not own, with one mutex guarding the
 * pointer.
 */
#include "installclient/installerstate/executor_handle.h"

namespace ZolvaInstaller::InstallClient::InstallerState {

void ExecutorHandle::Set(ISequenceExecutor* executor)
{
    const QMutexLocker lock(&mutex);
    // Drops the previous executor's connection, so that its later destruction does not clear the
    // new pointer.
    QObject::disconnect(forget);
    current = executor;
    if (executor) {
        // No context object: called directly on the destroying thread.
        forget = QObject::connect(executor, &QObject::destroyed, [this] {
            const QMutexLocker destroying(&mutex);
            current = nullptr;
        });
    }
}

bool ExecutorHandle::Queue(const char* member) const
{
    const QMutexLocker lock(&mutex);
    // True means the call was queued, not that it has run.
    return current && QMetaObject::invokeMethod(current, member, Qt::QueuedConnection);
}

} // namespace ZolvaInstaller::InstallClient::InstallerState
