#include "expression/evaluation_watchdog_p.h"

#include <QJSEngine>

#include <utility>

namespace ZolvaInstaller::Expression {

EvaluationWatchdog::EvaluationWatchdog(QJSEngine& engine, std::chrono::milliseconds limit)
    : engine(engine), limit(limit), watcher([this] { Watch(); })
{
}

EvaluationWatchdog::~EvaluationWatchdog()
{
    {
        std::lock_guard guard(lock);
        stopping = true;
    }
    wake.notify_one();
    watcher.join();
}

void EvaluationWatchdog::Arm()
{
    bool wakeWatcher = false;
    {
        std::lock_guard guard(lock);
        running = true;
        interrupted = false;
        deadline = std::chrono::steady_clock::now() + limit;
        // A watcher waiting for an earlier deadline re-reads this one when
        // it wakes; only an idle one needs a signal.
        wakeWatcher = idle;
    }
    if (wakeWatcher) {
        wake.notify_one();
    }
}

bool EvaluationWatchdog::Disarm()
{
    bool wasInterrupted = false;
    {
        std::lock_guard guard(lock);
        running = false;
        wasInterrupted = std::exchange(interrupted, false);
    }
    // After the lock the watcher cannot interrupt this evaluation any more.
    if (wasInterrupted) {
        engine.setInterrupted(false);
    }
    return wasInterrupted;
}

void EvaluationWatchdog::Watch()
{
    std::unique_lock guard(lock);
    while (!stopping) {
        if (!running) {
            idle = true;
            wake.wait(guard);
            idle = false;
            continue;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            engine.setInterrupted(true);
            interrupted = true;
            running = false;
            continue;
        }
        wake.wait_until(guard, deadline);
    }
}

} // namespace ZolvaInstaller::Expression
