#pragma once

#include "installclient/installerstate/i_sequence_executor.h"

#include <QMetaObject>
#include <QMutex>

namespace ZolvaInstaller::InstallClient::InstallerState {

// The executor of a running sequence as other threads reach it: published by
// the worker thread, read under a lock, and called only by a queued call on
// the executor's own thread. The executor's destruction takes the same lock
// (through its `destroyed` signal) before the handle forgets it, so an
// executor that deletes itself is never touched while or after it goes.
class ExecutorHandle {
public:
    ExecutorHandle() = default;
    ~ExecutorHandle() { Set(nullptr); }
    ExecutorHandle(const ExecutorHandle&) = delete;
    ExecutorHandle& operator=(const ExecutorHandle&) = delete;

    void Set(ISequenceExecutor* executor);

    // Queues the slot `member` (as "Stop") on the executor; false when there
    // is none.
    bool Queue(const char* member) const;

private:
    mutable QMutex mutex;
    ISequenceExecutor* current = nullptr;
    QMetaObject::Connection forget;
};

} // namespace ZolvaInstaller::InstallClient::InstallerState
