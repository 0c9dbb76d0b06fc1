#include "core/utils/process_sweep.h"

#include "core/log/log.h"
#include "core/platform/process_tree.h"
#include "core/platform/termination_signals.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <atomic>
#include <csignal>
#include <ctime>
#include <mutex>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ZolvaInstaller::Core::Utils {

namespace {

const char MarkName[] = "ZOLVA_PROCESS_RUN";

// The programs of the sweeps that live, by process id: this process's own
// children, collected by their process objects. Held while a program is
// started and while a sweep looks, so that a look never meets a child that
// is not recorded yet.
std::mutex programsMutex;
QSet<int> programs;

std::atomic<bool> adoptedAreOfTheRun{false};

QByteArray NewMark()
{
    static std::atomic<quint64> runs{0};
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return QByteArray::number(qint64(getpid())) + "." + QByteArray::number(++runs) + "." +
           QByteArray::number(qint64(now.tv_sec) * 1000000000 + now.tv_nsec, 36);
}

void Pause()
{
    const struct timespec step {0, 2 * 1000 * 1000};
    nanosleep(&step, nullptr);
}

}  // namespace

ProcessSweep::ProcessSweep(QString program) : program(std::move(program)), mark(NewMark()) {}

ProcessSweep::~ProcessSweep()
{
    if (leader > 0) {
        Platform::TerminationSignals::ForgetGroup(leader);
        const std::lock_guard<std::mutex> lock(programsMutex);
        programs.remove(leader);
    }
}

QProcessEnvironment ProcessSweep::Environment() const
{
    return Environment(QProcessEnvironment::systemEnvironment());
}

QProcessEnvironment ProcessSweep::Environment(QProcessEnvironment base) const
{
    base.insert(MarkName, QString::fromLatin1(mark));
    return base;
}

void ProcessSweep::EnterOwnGroup()
{
    ::setpgid(0, 0);
}

void ProcessSweep::EnterOwnSession()
{
    ::setsid();
}

void ProcessSweep::Start(QProcess& process, QIODevice::OpenMode mode)
{
    const std::lock_guard<std::mutex> lock(programsMutex);
    process.start(mode);
    if (const qint64 started = process.processId(); started > 0) {
        leader = int(started);
        programs.insert(leader);
        // A second termination signal, which ends this process at once,
        // ends the program and what it started first.
        Platform::TerminationSignals::EndGroupOnSecondSignal(leader);
    }
}

void ProcessSweep::AdoptedProcessesAreOfTheRun()
{
    adoptedAreOfTheRun.store(true);
}

bool ProcessSweep::IsOfTheRun(const Platform::ProcessStatus& process) const
{
    if (leader > 0 && (process.group == leader || process.session == leader || process.parent == leader)) {
        return true;
    }
    if (known.contains(process.pid) || known.contains(process.parent)) {
        return true;
    }
    // Adopted: its parent ended, and this process is the reaper of orphans.
    if (adoptedAreOfTheRun.load() && process.parent == int(getpid()) && !programs.contains(process.pid)) {
        return true;
    }
    // An ended process shows no environment any more.
    return !process.zombie && Platform::EnvironmentHolds(process.pid, QByteArray(MarkName) + "=" + mark);
}

int ProcessSweep::EndRemaining()
{
    const int self = int(getpid());
    int ended = 0;
    // Processes that go on forking are caught over several passes; one that
    // cannot be ended (held in the kernel) is not waited on for ever.
    const QDeadlineTimer deadline(10000);
    for (;;) {
        bool pending = false;
        std::unique_lock<std::mutex> lock(programsMutex);
        for (const Platform::ProcessStatus& process : Platform::ListProcessStatuses()) {
            if (process.pid == self || process.pid == leader || !IsOfTheRun(process)) {
                continue;
            }
            if (!known.contains(process.pid)) {
                known.insert(process.pid);
                ended += process.zombie ? 0 : 1;
            }
            if (!process.zombie) {
                ::kill(pid_t(process.pid), SIGKILL);
                pending = true;
            } else if (process.parent == self) {
                ::waitpid(pid_t(process.pid), nullptr, WNOHANG);
                pending = true;
            } else if (process.parent == leader || known.contains(process.parent)) {
                // Collected by its parent, or by this process once that has ended.
                pending = true;
            }
        }
        // After the look, so that what was running is counted as such. The
        // group's members are found by the look; the program itself is
        // collected by its process object.
        if (leader > 0) {
            ::kill(-pid_t(leader), SIGKILL);
        }
        lock.unlock();
        if (!pending || deadline.hasExpired()) {
            break;
        }
        Pause();
    }
    if (ended > 0) {
        Log::LogWarning(QString("Ended %1 processes that '%2' left running.").arg(QString::number(ended), program));
    }
    return ended;
}

QString ProcessSweep::Note(int ended)
{
    return QString("Ended %1 processes the program left running.").arg(ended);
}

}  // namespace ZolvaInstaller::Core::Utils
