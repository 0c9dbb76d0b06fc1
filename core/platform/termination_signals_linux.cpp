#include "core/platform/termination_signals.h"

#include "core/core_exception.h"

#include <QProcess>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <iterator>

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

namespace ZolvaInstaller::Core::Platform {

namespace {

constexpr int handledSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Written by the handler, read by the notifier: one byte per signal, its
// number.
int signalPipe[2] = {-1, -1};
std::atomic<int> firstSignal{0};
struct sigaction earlier[std::size(handledSignals)];
// Whether the signal was taken over; one ignored when the program started
// (nohup, a script's "cmd &") is left ignored.
bool handled[std::size(handledSignals)];

// The process groups that end with this process on a second signal; 0 is a
// free slot. Read by the handler, so lock-free.
constexpr std::size_t kMaxGroups = 16;
std::atomic<pid_t> groupsToEnd[kMaxGroups];
static_assert(std::atomic<pid_t>::is_always_lock_free);

void OnSignal(int number)
{
    int none = 0;
    if (!firstSignal.compare_exchange_strong(none, number)) {
        // A second request to end: the user insists. What this process
        // started in groups of its own ends first, as after any kill, so
        // that nothing of the run goes on without it.
        for (std::atomic<pid_t>& group : groupsToEnd) {
            if (const pid_t leader = group.load(); leader > 0) {
                ::kill(-leader, SIGKILL);
            }
        }
        ::signal(number, SIG_DFL);
        ::raise(number);
        return;
    }
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    if (signalPipe[0] >= 0) {
        // Another object has the signals; this one never reports any.
        return;
    }
    owner = true;
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw CoreException(QString("Cannot make the pipe for termination signals: %1").arg(errno));
    }
    firstSignal.store(0);
    notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &TerminationSignals::ReadPending);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(handledSignals); ++i) {
        handled[i] = false;
        if (::sigaction(handledSignals[i], nullptr, &earlier[i]) != 0 ||
            ((earlier[i].sa_flags & SA_SIGINFO) == 0 && earlier[i].sa_handler == SIG_IGN)) {
            continue;
        }
        handled[i] = ::sigaction(handledSignals[i], &action, nullptr) == 0;
    }
}

TerminationSignals::~TerminationSignals()
{
    if (!owner) {
        return;
    }
    for (std::size_t i = 0; i < std::size(handledSignals); ++i) {
        if (handled[i]) {
            ::sigaction(handledSignals[i], &earlier[i], nullptr);
        }
    }
    delete notifier;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

int TerminationSignals::FirstReceived()
{
    return firstSignal.load();
}

bool TerminationSignals::EndGroupOnSecondSignal(qint64 leader)
{
    if (leader <= 0) {
        return false;
    }
    for (std::atomic<pid_t>& group : groupsToEnd) {
        pid_t free = 0;
        if (group.compare_exchange_strong(free, static_cast<pid_t>(leader))) {
            return true;
        }
    }
    return false;
}

void TerminationSignals::ForgetGroup(qint64 leader)
{
    for (std::atomic<pid_t>& group : groupsToEnd) {
        pid_t expected = static_cast<pid_t>(leader);
        if (group.compare_exchange_strong(expected, 0)) {
            return;
        }
    }
}

void TerminationSignals::ReadPending()
{
    unsigned char byte = 0;
    while (::read(signalPipe[0], &byte, 1) == 1) {
        emit Received(byte);
    }
}

void StartInOwnProcessGroup(QProcess& process)
{
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
}

} // namespace ZolvaInstaller::Core::Platform
