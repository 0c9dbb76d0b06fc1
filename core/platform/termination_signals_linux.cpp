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
// The process whose signals these are. A child the network layer or
// QProcess starts shares this memory until it runs its program (vfork);
// while it is still in this process group, a Ctrl-C at the terminal reaches
// it too, and its handler must leave the parent's state alone: it would
// otherwise take the parent's own signal for a second one.
std::atomic<pid_t> signalOwner{0};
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

// What /proc/<pid>/stat tells of one process. Only system calls and plain
// memory here and below: it runs in a signal handler.
struct StatFields {
    char state = 0;
    pid_t parent = 0;
    pid_t session = 0;
};

// The decimal digits of `pid` into `text` (room for 16 bytes), NUL-ended.
void PidText(pid_t pid, char* text)
{
    char digits[16];
    int count = 0;
    do {
        digits[count++] = char('0' + pid % 10);
        pid /= 10;
    } while (pid > 0 && count < 15);
    for (int i = 0; i < count; ++i) {
        text[i] = digits[count - 1 - i];
    }
    text[count] = '\0';
}

// The fields of the process `pid` (its decimal text); false when it is gone
// or cannot be read.
bool ReadStat(const char* pid, StatFields& fields)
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
        return false;
    }
    char stat[512];
    const ssize_t read = ::read(file, stat, sizeof(stat) - 1);
    ::close(file);
    if (read <= 0) {
        return false;
    }
    // The name may hold anything: the fields follow its last ")", as
    // ") state parent group session".
    ssize_t field = -1;
    for (ssize_t i = read - 1; i >= 0; --i) {
        if (stat[i] == ')') {
            field = i + 2;
            break;
        }
    }
    if (field < 0 || field >= read) {
        return false;
    }
    fields.state = stat[field];
    pid_t numbers[3] = {0, 0, 0};
    ++field;
    for (pid_t& number : numbers) {
        if (field >= read || stat[field] != ' ') {
            return false;
        }
        for (++field; field < read && stat[field] >= '0' && stat[field] <= '9'; ++field) {
            number = number * 10 + (stat[field] - '0');
        }
    }
    fields.parent = numbers[0];
    fields.session = numbers[2];
    return true;
}

// The processes a second signal ends: the back ends first, then every
// process found below them.
constexpr std::size_t kMaxFound = 4096;
pid_t found[kMaxFound];
std::size_t foundCount = 0;
std::size_t backEndCount = 0;

bool IsFound(pid_t pid)
{
    for (std::size_t i = 0; i < foundCount; ++i) {
        if (found[i] == pid) {
            return true;
        }
    }
    return false;
}

bool LeadsABackEndSession(pid_t session)
{
    for (std::size_t i = 0; i < backEndCount; ++i) {
        if (found[i] == session) {
            return true;
        }
    }
    return false;
}

// One look at every process: one whose parent was found, or that is in a
// back end's session, or a child of this process (an orphan it adopted as
// the reaper of a program's descendants: this process ends, and nothing of
// its run may go on alone) is found and held (SIGSTOP), so that it starts
// nothing more. Whether the look found any.
bool FindAndHold()
{
    const pid_t self = ::getpid();
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) {
        return false;
    }
    bool added = false;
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
            offset += record;
            pid_t pid = 0;
            const char* c = name;
            for (; *c >= '0' && *c <= '9'; ++c) {
                pid = pid * 10 + (*c - '0');
            }
            StatFields fields;
            if (pid <= 0 || *c != '\0' || IsFound(pid) || !ReadStat(name, fields)) {
                continue;
            }
            if ((fields.parent == self || IsFound(fields.parent) || LeadsABackEndSession(fields.session)) &&
                foundCount < kMaxFound) {
                found[foundCount++] = pid;
                ::kill(pid, SIGSTOP);
                added = true;
            }
        }
    }
    ::close(proc);
    return added;
}

// Whether every found process has stopped or ended: a signal is taken only
// when the process next runs, and till then it may still fork.
bool AllHeld()
{
    for (std::size_t i = 0; i < foundCount; ++i) {
        char text[16];
        PidText(found[i], text);
        StatFields fields;
        if (ReadStat(text, fields) && fields.state != 'T' && fields.state != 't' && fields.state != 'Z' &&
            fields.state != 'X') {
            return false;
        }
    }
    return true;
}

// Kills every descendant of the back ends (held already). A back end runs
// in a session of its own and is the reaper of the orphans below it, so
// that a package's program and whatever it started, in a group or a session
// of its own, after a double fork or with its environment cleared, is found
// below it; what is in its session is taken too. The look is repeated until
// it finds nothing new and everything found has stopped.
void KillDescendantsOfBackEnds()
{
    const struct timespec step {0, 1000 * 1000};
    for (int look = 0; look < 500; ++look) {
        if (!FindAndHold()) {
            if (AllHeld()) {
                break;
            }
            ::nanosleep(&step, nullptr);
        }
    }
    for (std::size_t i = backEndCount; i < foundCount; ++i) {
        ::kill(found[i], SIGKILL);
    }
}

// Whether every found process has ended: gone, or a zombie that nobody
// collected yet.
bool AllEnded()
{
    for (std::size_t i = 0; i < foundCount; ++i) {
        char text[16];
        PidText(found[i], text);
        StatFields fields;
        if (ReadStat(text, fields) && fields.state != 'Z' && fields.state != 'X') {
            return false;
        }
    }
    return true;
}

// Waits until what was killed has ended: a run started right after this
// process ends must not meet a back end that still holds its lock or writes
// its files. A kill is taken when the process leaves the kernel and its
// memory is freed before it ends, so this may take a moment; a process held
// in the kernel for good (a disk that does not answer) is waited for 10 s at
// most. Meanwhile a third signal ends this process at once.
void WaitUntilKilledOnesEnded()
{
    sigset_t unblocked;
    sigemptyset(&unblocked);
    for (const int handledSignal : handledSignals) {
        sigaddset(&unblocked, handledSignal);
    }
    ::sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
    const struct timespec step {0, 1000 * 1000};
    for (int look = 0; look < 10000 && !AllEnded(); ++look) {
        ::nanosleep(&step, nullptr);
    }
}

void OnSignal(int number)
{
    if (::getpid() != signalOwner.load()) {
        return;
    }
    int none = 0;
    if (!firstSignal.compare_exchange_strong(none, number)) {
        // A second request to end: the user insists. What this process
        // started in groups of its own ends first, as after any kill, so
        // that nothing of the run goes on without it. A third that was
        // waiting meanwhile, or comes while the killed ones end, only ends
        // the process.
        static std::atomic<bool> ending{false};
        if (ending.exchange(true)) {
            ::signal(number, SIG_DFL);
            ::raise(number);
            return;
        }
        if (const std::size_t length = secondSignalNoteLength.load(std::memory_order_acquire); length > 0) {
            [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, secondSignalNote, length);
        }
        // The back ends are held first, so that they start nothing more
        // while what is below them is found, and killed last; this process
        // ends once they and all found below them have ended. It never
        // collects them: whoever adopts them sees how they ended.
        foundCount = 0;
        for (std::atomic<pid_t>& group : groupsToEnd) {
            if (const pid_t leader = group.load(); leader > 0 && foundCount < kMaxFound) {
                ::kill(-leader, SIGSTOP);
                found[foundCount++] = leader;
            }
        }
        backEndCount = foundCount;
        KillDescendantsOfBackEnds();
        for (std::atomic<pid_t>& group : groupsToEnd) {
            if (const pid_t leader = group.load(); leader > 0) {
                ::kill(-leader, SIGKILL);
            }
        }
        WaitUntilKilledOnesEnded();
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
    signalOwner.store(::getpid());
    notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &TerminationSignals::ReadPending);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    // One signal is handled at a time: a second one waits for the first
    // handler, and the end of a second one is not cut short by a third.
    sigemptyset(&action.sa_mask);
    for (const int number : handledSignals) {
        sigaddset(&action.sa_mask, number);
    }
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
