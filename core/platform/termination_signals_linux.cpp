#include "core/platform/termination_signals.h"

#include "core/core_exception.h"

#include <QProcess>
#include <QSocketNotifier>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <iterator>

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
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

// What a second signal writes to the standard error before the process
// ends; its length is published after its bytes, so the handler never
// writes a half-copied text.
char secondSignalNote[8192];
std::atomic<std::size_t> secondSignalNoteLength{0};

// The session of the process `pid` as /proc/<pid>/stat gives it (the sixth
// field, after the name in parentheses); 0 when it cannot be read. Only
// system calls and plain memory: it runs in a signal handler.
pid_t SessionOf(const char* pid)
{
    char path[64] = "/proc/";
    size_t at = 6;
    for (const char* c = pid; *c != '\0' && at + 6 < sizeof(path); ++c) {
        path[at++] = *c;
    }
    for (const char* c = "/stat"; *c != '\0'; ++c) {
        path[at++] = *c;
    }
    path[at] = '\0';
    const int file = ::open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return 0;
    }
    char stat[512];
    const ssize_t read = ::read(file, stat, sizeof(stat) - 1);
    ::close(file);
    if (read <= 0) {
        return 0;
    }
    // The name may hold anything: the fields follow its last ")".
    ssize_t field = -1;
    for (ssize_t i = read - 1; i >= 0; --i) {
        if (stat[i] == ')') {
            field = i + 1;
            break;
        }
    }
    // ") state parent group session": the session is the fourth blank on.
    for (int blanks = 0; field >= 0 && field < read; ++field) {
        if (stat[field] == ' ' && ++blanks == 4) {
            pid_t session = 0;
            for (++field; field < read && stat[field] >= '0' && stat[field] <= '9'; ++field) {
                session = session * 10 + (stat[field] - '0');
            }
            return session;
        }
    }
    return 0;
}

// Kills every process of the session `leader` leads. The back end runs in
// a session of its own and starts a package's programs in groups of their
// own within it: killing its group alone would leave them running. Two
// passes catch what was forked during the first. Only system calls: it runs
// in a signal handler.
void KillSession(pid_t leader)
{
    for (int pass = 0; pass < 2; ++pass) {
        const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (proc < 0) {
            return;
        }
        alignas(8) char entries[4096];
        for (;;) {
            const long length = ::syscall(SYS_getdents64, proc, entries, sizeof(entries));
            if (length <= 0) {
                break;
            }
            for (long offset = 0; offset < length;) {
                // struct linux_dirent64: inode (8), offset (8), record length (2), type (1), name.
                unsigned short record = 0;
                __builtin_memcpy(&record, entries + offset + 16, sizeof(record));
                const char* name = entries + offset + 19;
                pid_t pid = 0;
                for (const char* c = name; *c >= '0' && *c <= '9'; ++c) {
                    pid = pid * 10 + (*c - '0');
                }
                if (pid > 0 && pid != leader && SessionOf(name) == leader) {
                    ::kill(pid, SIGKILL);
                }
                offset += record;
            }
        }
        ::close(proc);
    }
}

void OnSignal(int number)
{
    int none = 0;
    if (!firstSignal.compare_exchange_strong(none, number)) {
        // A second request to end: the user insists. What this process
        // started in groups of its own ends first, as after any kill, so
        // that nothing of the run goes on without it.
        if (const std::size_t length = secondSignalNoteLength.load(std::memory_order_acquire); length > 0) {
            [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, secondSignalNote, length);
        }
        // Held first, so that it starts nothing more while its session is
        // swept, and killed last, just before this process ends: this
        // process never collects it, whoever adopts it sees how it ended.
        for (std::atomic<pid_t>& group : groupsToEnd) {
            if (const pid_t leader = group.load(); leader > 0) {
                ::kill(-leader, SIGSTOP);
                KillSession(leader);
            }
        }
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

void TerminationSignals::SetSecondSignalNote(const QByteArray& text)
{
    secondSignalNoteLength.store(0, std::memory_order_release);
    const std::size_t length = std::min<std::size_t>(std::size_t(text.size()), sizeof(secondSignalNote));
    std::copy_n(text.constData(), length, secondSignalNote);
    secondSignalNoteLength.store(length, std::memory_order_release);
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
