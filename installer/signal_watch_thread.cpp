#include "installer/signal_watch_thread.h"

#include "core/platform/termination_signals.h"

#include <utility>

namespace ZolvaInstaller::InstallClient {

SignalWatchThread::SignalWatchThread(Core::Platform::TerminationSignals& termination,
                                     std::function<void(int)> onSignal)
    : termination(termination), home(termination.thread())
{
    thread.setObjectName(QStringLiteral("termination signals"));
    // Called in the watching thread, where the object then lives.
    connection = QObject::connect(&termination, &Core::Platform::TerminationSignals::Received, &termination,
                                  std::move(onSignal), Qt::DirectConnection);
    termination.moveToThread(&thread);
    thread.start();
}

SignalWatchThread::~SignalWatchThread()
{
    Stop();
}

void SignalWatchThread::Stop()
{
    if (!thread.isRunning()) {
        return;
    }
    // Only the object's own thread may give it away; what it had read by
    // then was handled there.
    QMetaObject::invokeMethod(
        &termination, [this] { termination.moveToThread(home); }, Qt::BlockingQueuedConnection);
    QObject::disconnect(connection);
    thread.quit();
    thread.wait();
}

} // namespace ZolvaInstaller::InstallClient
