#pragma once

#include <QObject>
#include <QTimer>

namespace ZolvaInstaller::Core::DownloadManager {

// Milliseconds of the time this process has been running, for the limits
// that judge a server by how long it makes us wait. The system's monotonic
// clock goes on while the process is stopped (a terminal's Ctrl-Z, SIGSTOP,
// a debugger) and a stopped process reads nothing, however fast the server
// sends: a span that long would blame the server for our own pause. So the
// count leaves out every span between two readings that is longer than
// `stallCapMs`, counting that much of it instead. Readings come from any
// thread, at least every RunningTimer::tickMs from each running timer, so
// a longer span means no thread of the process ran.
class RunningClock {
public:
    static constexpr qint64 stallCapMs = 1000;

    static qint64 NowMs();
};

// A timer that counts only the time the process runs (RunningClock): a
// time-out that falls while the process is stopped is put off by the span of
// the stop. Single-shot: `timeout` once `Start`'s interval of running time
// has passed, unless stopped or started again before.
class RunningTimer : public QObject {
    Q_OBJECT

public:
    // How often a running timer looks at the clock.
    static constexpr int tickMs = 250;

    explicit RunningTimer(QObject* parent = nullptr);

    void Start(qint64 intervalMs);
    // The interval again from now.
    void Restart() { Start(interval); }
    // The interval again from the next look at the clock (at most tickMs
    // later): cheap enough for every block of data that arrives.
    void Touch() { touched = true; }
    void Stop() { ticks.stop(); }
    bool IsActive() const { return ticks.isActive(); }
    qint64 Interval() const { return interval; }

signals:
    void timeout();

private:
    void Tick();

    QTimer ticks{this};
    qint64 interval = 0;
    qint64 dueAt = 0;
    bool touched = false;
};

} // namespace ZolvaInstaller::Core::DownloadManager
