#pragma once

#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace ZolvaInstaller::Testing {

// Runs the calling thread's event loop until `done` holds or `timeoutMs`
// pass; returns whether `done` holds. Queued signals are delivered meanwhile.
inline bool RunEventLoopUntil(const std::function<bool()>& done, int timeoutMs = 20000)
{
    if (done()) {
        return true;
    }
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    poll.start(2);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

// Runs the event loop for a while, so that late (unwanted) signals arrive.
inline void RunEventLoopFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace ZolvaInstaller::Testing
