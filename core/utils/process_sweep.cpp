#include "core/utils/process_sweep.h"

#include "core/log/log.h"
#include "core/platform/process_tree.h"

#include <QDeadlineTimer>

#include <atomic>
#include <csignal>
#include <ctime>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ZolvaInstaller::Core::Utils {

namespace {

const char MarkName[] = "ZOLVA_PROCESS_RUN";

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

QProcessEnvironment ProcessSweep::Environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(MarkName, QString::fromLatin1(mark));
    return environment;
}

void ProcessSweep::EnterOwnGroup()
{
    ::setpgid(0, 0);
}

void ProcessSweep::Started(qint64 started)
{
    leader = int(started);
}

void ProcessSweep::AdoptedProcessesAreOfTheRun()
{
    adoptedAreOfTheRun.store(true);
}

bool ProcessSweep::IsOfTheRun(const Platform::ProcessStatus& process) const
{
    if (leader > 0 && (process.group == leader || process.parent == leader)) {
        return true;
    }
    if (known.contains(process.pid) || known.contains(process.parent)) {
        return true;
    }
    if (adoptedAreOfTheRun.load() && process.parent == int(getpid())) {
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
