/*
 * Measures time as the process lives it: NowMs adds up the gaps between its readings, one sum for
 * the whole process under a mutex, and a RunningTimer polls that sum until its due time, then
 * stops and fires once.
 */
#include "downloadmanager/running_timer.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <utility>

namespace ZolvaInstaller::Core::DownloadManager {

namespace {

qint64 MonotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

qint64 RunningClock::NowMs()
{
    static std::mutex mutex;
    static qint64 lastReading = MonotonicMs();
    static qint64 running = 0;
    const std::lock_guard lock(mutex);
    const qint64 now = MonotonicMs();
    // A long gap, as after the process was stopped, adds no more than stallCapMs, so intervals do
    // not run out during it.
    running += std::min(now - lastReading, stallCapMs);
    lastReading = now;
    return running;
}

RunningTimer::RunningTimer(QObject* parent) : QObject(parent)
{
    ticks.setTimerType(Qt::PreciseTimer);
    connect(&ticks, &QTimer::timeout, this, &RunningTimer::Tick);
}

void RunningTimer::Start(qint64 intervalMs)
{
    interval = std::max<qint64>(intervalMs, 0);
    touched = false;
    dueAt = RunningClock::NowMs() + interval;
    // Short intervals are looked at more often than the clock needs.
    ticks.start(int(std::clamp<qint64>(interval, 1, tickMs)));
}

void RunningTimer::Tick()
{
    const qint64 now = RunningClock::NowMs();
    // A touch grants a whole new interval, counted from this tick.
    if (std::exchange(touched, false)) {
        dueAt = now + interval;
        return;
    }
    if (now < dueAt) {
        return;
    }
    ticks.stop();
    emit timeout();
}

} // namespace ZolvaInstaller::Core::DownloadManager
