#pragma once

#include <QMetaObject>
#include <QThread>

#include <functional>

namespace ZolvaInstaller::Core::Platform {
class TerminationSignals;
}

namespace ZolvaInstaller::InstallClient {

// Hands the termination signals to a thread of their own while the thread
// that made them waits without an event loop: a listing that waits in the
// main thread for a download or for a program's answer still hears Ctrl-C
// at once and can end what it waits for. The signals object is moved to
// the watching thread and `onSignal` runs there; Stop (or the destruction)
// brings the object back before it returns, so that the caller may destroy
// it in its own thread.
class SignalWatchThread {
public:
    SignalWatchThread(Core::Platform::TerminationSignals& termination, std::function<void(int)> onSignal);
    ~SignalWatchThread();
    SignalWatchThread(const SignalWatchThread&) = delete;
    SignalWatchThread& operator=(const SignalWatchThread&) = delete;

    // Once this returns, `onSignal` neither runs nor will: a signal that
    // comes later is only noted (TerminationSignals::FirstReceived).
    void Stop();

private:
    Core::Platform::TerminationSignals& termination;
    QThread* const home;
    QThread thread;
    QMetaObject::Connection connection;
};

} // namespace ZolvaInstaller::InstallClient
