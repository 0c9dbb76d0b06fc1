#include "core/utils/bounded_process.h"

#include "core/utils/process_sweep.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace ZolvaInstaller::Core::Utils {

namespace {

// Kills every process of the group the program leads. The group stays
// taken while any member lives, so its id names no other group.
void KillGroup(qint64 leader)
{
    if (leader > 0) {
        ::kill(-pid_t(leader), SIGKILL);
    }
}

}  // namespace

BoundedRunResult BoundedRun(const QString& program, const QList<QString>& arguments, const ProcessBounds& bounds)
{
    BoundedRunResult result;
    QProcess process;
    ProcessSweep sweep(program);
    process.setProcessEnvironment(sweep.Environment());
    // Runs in the child before the program: async-signal-safe calls only.
    process.setChildProcessModifier(&ProcessSweep::EnterOwnGroup);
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
    sweep.Start(process, QIODevice::ReadWrite);
    if (!process.waitForStarted(int(deadline.remainingTime()))) {
        result.errorString = process.errorString();
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(-1);
            result.end = BoundedRunResult::End::TimedOut;
        }
        return result;
    }
    leader = process.processId();
    // Nothing is written to the program; a read of its input ends at once.
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(int(deadline.remainingTime()));
    if (!finished) {
        process.kill();
        result.leftRunning = sweep.EndRemaining();
        process.waitForFinished(-1);
        result.output.clear();
        result.end = tooLarge ? BoundedRunResult::End::OutputTooLarge : BoundedRunResult::End::TimedOut;
        return result;
    }
    result.leftRunning = sweep.EndRemaining();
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
