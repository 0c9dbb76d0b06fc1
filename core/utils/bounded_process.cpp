#include "core/utils/bounded_process.h"

#include "core/log/log.h"
#include "core/utils/noexec_hint.h"
#include "core/utils/process_image.h"
#include "core/utils/process_sweep.h"
#include "core/utils/program_working_folder.h"
#include "core/utils/program_wait.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <csignal>
#include <functional>
#include <list>
#include <mutex>
#include <utility>

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace ZolvaInstaller::Core::Utils {

namespace {

std::function<void(const QString&)>& StartHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

// Kills every process of the group the program leads. The group stays
// taken while any member lives, so its id names no other group.
void KillGroup(qint64 leader)
{
    if (leader > 0) {
        ::kill(-pid_t(leader), SIGKILL);
    }
}

// The runs in progress, for EndBoundedRuns. Each holds a descriptor of its
// program's process, so that a kill never meets another process that got
// the id after the program was collected.
struct RunningProgram {
    QString program;
    qint64 pid = 0;
    int handle = -1;
    bool ended = false;
};

struct Runs {
    std::mutex lock;
    std::list<RunningProgram> running;
    bool ending = false;
};

Runs& TheRuns()
{
    static Runs runs;
    return runs;
}

int OpenProcessHandle(qint64 pid)
{
    return int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
}

void KillThroughHandle(const RunningProgram& run)
{
    if (run.handle >= 0) {
        ::syscall(SYS_pidfd_send_signal, run.handle, SIGKILL, nullptr, 0);
    }
}

// Registers a started program for EndBoundedRuns; ends it at once when the
// runs are being ended. Unregistered by its destruction, which tells whether
// the program was ended so.
class Registration {
public:
    Registration(const QString& program, qint64 pid)
    {
        Runs& runs = TheRuns();
        const std::lock_guard hold(runs.lock);
        entry = runs.running.insert(runs.running.end(), RunningProgram{program, pid, OpenProcessHandle(pid)});
        if (runs.ending) {
            Log::LogWarning(QString("The program '%1' (process %2) is ended at its start: the run that asked for it "
                                    "is ending.")
                                .arg(program, QString::number(pid)));
            entry->ended = true;
            KillThroughHandle(*entry);
        }
    }
    ~Registration()
    {
        Runs& runs = TheRuns();
        const std::lock_guard hold(runs.lock);
        if (entry->handle >= 0) {
            ::close(entry->handle);
        }
        runs.running.erase(entry);
    }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

    bool Ended() const
    {
        Runs& runs = TheRuns();
        const std::lock_guard hold(runs.lock);
        return entry->ended;
    }

private:
    std::list<RunningProgram>::iterator entry;
};

bool RunsAreEnding()
{
    Runs& runs = TheRuns();
    const std::lock_guard hold(runs.lock);
    return runs.ending;
}

}  // namespace

QList<EndedProgram> EndBoundedRuns()
{
    QList<EndedProgram> ended;
    Runs& runs = TheRuns();
    const std::lock_guard hold(runs.lock);
    runs.ending = true;
    for (RunningProgram& run : runs.running) {
        if (!run.ended) {
            run.ended = true;
            KillThroughHandle(run);
            ended.append({run.program, run.pid});
        }
    }
    return ended;
}

void AllowBoundedRuns()
{
    Runs& runs = TheRuns();
    const std::lock_guard hold(runs.lock);
    runs.ending = false;
}

void SetBoundedRunStartHook(std::function<void(const QString& name)> hook)
{
    StartHook() = std::move(hook);
}

BoundedRunResult BoundedRun(const QString& program, const QList<QString>& arguments, const ProcessBounds& bounds)
{
    BoundedRunResult result;
    const QString name = bounds.name.isEmpty() ? program : bounds.name;
    if (RunsAreEnding()) {
        Log::LogWarning(QString("The program '%1' is not started: the run that asked for it is ending.").arg(name));
        result.end = BoundedRunResult::End::Ended;
        result.errorString = QStringLiteral("the run is ending");
        return result;
    }
    if (StartHook()) {
        StartHook()(name);
    }
    // Declared before the process and the sweep: removed once they are done.
    const ProgramWorkingFolder workingFolder(name);
    QProcess process;
    ProcessSweep sweep(name);
    process.setProcessEnvironment(sweep.Environment());
    if (bounds.mergeErrors) {
        process.setProcessChannelMode(QProcess::MergedChannels);
    }
    qint64 leader = 0;
    bool tooLarge = false;
    const auto readOutput = [&] {
        const QByteArray chunk = process.readAllStandardOutput();
        if (tooLarge) {
            return;
        }
        if (result.output.size() + chunk.size() > bounds.maxOutput) {
            tooLarge = true;
            result.output.clear();
            KillGroup(leader);
            return;
        }
        result.output += chunk;
    };
    const auto readErrors = [&] {
        const QByteArray chunk = process.readAllStandardError();
        result.errorBytes += chunk.size();
        const qint64 room = bounds.keptErrors - result.errors.size();
        if (room > 0) {
            result.errors += chunk.left(room);
        }
    };
    // The handlers run inside the waits below, so the process buffers never
    // hold more than one read.
    QObject::connect(&process, &QProcess::readyReadStandardOutput, readOutput);
    QObject::connect(&process, &QProcess::readyReadStandardError, readErrors);

    const QDeadlineTimer deadline(bounds.timeLimit);
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingFolder.Path());
    // Runs in the child before the program: async-signal-safe calls only.
    // Without a terminal: this process's may be the user's.
    RunWhenNotBusy(process, &ProcessSweep::EnterOwnSession);
    sweep.Start(process, QIODevice::ReadWrite);
    if (!process.waitForStarted(int(deadline.remainingTime()))) {
        result.errorString = process.errorString();
        if (const QString where = WhyNoProgramRunsThere(program); !where.isEmpty()) {
            result.errorString += QStringLiteral(": ") + where;
        }
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(-1);
            result.end = BoundedRunResult::End::TimedOut;
        }
        return result;
    }
    leader = process.processId();
    const Registration registration(name, leader);
    // Nothing is written to the program; a read of its input ends at once.
    process.closeWriteChannel();
    const bool finished = WaitForEndContinuingStops(process, deadline, name);
    if (!finished) {
        process.kill();
        result.leftRunning = sweep.EndRemaining();
        process.waitForFinished(-1);
        result.output.clear();
        result.end = tooLarge ? BoundedRunResult::End::OutputTooLarge : BoundedRunResult::End::TimedOut;
        return result;
    }
    result.leftRunning = sweep.EndRemaining();
    if (registration.Ended()) {
        result.output.clear();
        result.end = BoundedRunResult::End::Ended;
        result.errorString = QStringLiteral("it was ended: the run that asked for it is ending");
        return result;
    }
    readOutput();
    readErrors();
    if (tooLarge) {
        result.end = BoundedRunResult::End::OutputTooLarge;
        return result;
    }
    result.end = BoundedRunResult::End::Exited;
    result.crashed = process.exitStatus() != QProcess::NormalExit;
    result.exitCode = process.exitCode();
    return result;
}

QString ClippedForLog(const QByteArray& text, qint64 maxBytes, qint64 totalBytes)
{
    const qint64 total = totalBytes < 0 ? text.size() : totalBytes;
    if (total <= maxBytes && text.size() <= maxBytes) {
        return QString::fromUtf8(text);
    }
    return QString("%1... (%2 bytes in all)").arg(QString::fromUtf8(text.left(maxBytes)), QString::number(total));
}

}  // namespace ZolvaInstaller::Core::Utils
