#include "installclient/operations/backend_run.h"

#include "core/commandline/credential_mask.h"
#include "core/log/log.h"
#include "core/platform/process_tree.h"
#include "core/platform/termination_signals.h"
#include "core/platform/termination_signals_sender.h"
#include "core/utils/checksum_verification.h"
#include "core/utils/process_launcher.h"
#include "core/utils/process_sweep.h"
#include "core/utils/program_wait.h"
#include "core/utils/verified_program.h"
#include "core/utils/user_identity.h"
#include "installclient/operations/executable_trust.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include <cstring>
#include <utility>

#include <signal.h>
#include <sys/wait.h>

namespace ZolvaInstaller::InstallClient::Operations {

using Core::Log;

namespace {

// Why the program must not be started; empty when it may, and then
// `program` is the checked file to run.
QString IntegrityRefusal(const QString& location, const QList<DataModel::CheckSum>& checksums,
                         std::shared_ptr<const Core::Utils::VerifiedProgram>& program)
{
    if (checksums.isEmpty()) {
        return QStringLiteral("no checksum is listed for it");
    }
    if (Core::Utils::HasAdminRights()) {
        const QString reason = ReasonProgramIsReplaceable(location, 0);
        if (!reason.isEmpty()) {
            return reason;
        }
    }
    program = Core::Utils::VerifiedProgram::Open(location, checksums);
    if (!program) {
        return QStringLiteral("its checksum does not match");
    }
    return QString();
}

// How often a running back end is looked at for a stop.
constexpr int stopCheckIntervalMs = 500;
// At how many checks in a row a program of the back end must be stopped
// before the run says it waits on it: the back end continues a terminal's
// stop within half a second, so one stopped this long was stopped by
// SIGSTOP.
constexpr int stoppedChecksBeforeTold = 4;

QString SignalName(int signalNumber)
{
    const char* name = ::sigabbrev_np(signalNumber);
    return name ? QStringLiteral("SIG") + QLatin1String(name) : QString::number(signalNumber);
}

// The command line of a program of the back end, with the private copy it
// runs from (what the process list shows: "/memfd:… (deleted)",
// "/tmp/#… (deleted)") named by the package's file the back end gave it.
QStringList ProgramCommandLine(int program)
{
    QStringList arguments = Core::Platform::CommandLineOf(program);
    const QString file =
        QString::fromLocal8Bit(Core::Platform::EnvironmentValue(program, Core::Utils::programFileVariable));
    if (file.isEmpty()) {
        return arguments;
    }
    static const QRegularExpression openFile(QStringLiteral("^/proc/\\d+/fd/\\d+$"));
    for (QString& argument : arguments) {
        if (argument.startsWith(QLatin1String("/memfd:")) || argument.endsWith(QLatin1String(" (deleted)")) ||
            openFile.match(argument).hasMatch()) {
            argument = file;
        }
    }
    return arguments;
}

// Who sent the signal that ended the back end `leader`, as its last line
// says, with the sender's program while it still runs; empty when the
// line names nobody or the installer itself (its own kills read as they
// always did).
QString SenderOfEndingSignal(const QByteArray& output, qint64 leader, int signalNumber)
{
    const Core::Platform::SignalSender sender = Core::Platform::SenderNamedIn(output, leader, signalNumber);
    if (sender.pid <= 0 || sender.pid == QCoreApplication::applicationPid()) {
        return QString();
    }
    const QStringList commandLine = ProgramCommandLine(int(sender.pid));
    if (commandLine.isEmpty()) {
        return QString(" It was sent by process %1 of user %2, which no longer runs.").arg(sender.pid).arg(sender.uid);
    }
    return QString(" It was sent by process %1 ('%2') of user %3.")
        .arg(QString::number(sender.pid), Core::CommandLine::MaskedArgumentLine(commandLine),
             QString::number(sender.uid));
}

} // namespace

BackendRun::BackendRun(QObject* parent) : QObject(parent), workingFolder(QDir::currentPath())
{
    if (workingFolder.isEmpty()) {
        workingFolder = QStringLiteral("./");
    }
}

BackendRun::~BackendRun()
{
    ForgetGroup();
}

BackendRun::StartOutcome BackendRun::Start(const BackendLaunch& launch)
{
    Log::LogInfo(QString("<%1> %1 '%2', launched '%3' with parameters '%4'")
                     .arg(launch.tag, launch.launchId, launch.location,
                          Core::CommandLine::MaskedArgumentLine(launch.arguments)));
    if (started) {
        Log::LogWarning("Operation is already started. Skip this run.");
        return StartOutcome::AlreadyStarted;
    }
    output.clear();
    QProcess* process = Core::Utils::CreateQProcess(launch.location, launch.arguments, workingFolder);
    if (!process) {
        const QFileInfo file(launch.location);
        ReportUnstarted(launch.location, !file.exists()       ? QStringLiteral("it does not exist")
                                         : !file.isExecutable() ? QStringLiteral("it is not executable")
                                                                : QStringLiteral("it cannot be run"));
        return StartOutcome::Refused;
    }
    process->setParent(this);
    if (launch.environment) {
        process->setProcessEnvironment(*launch.environment);
    }
    std::shared_ptr<const Core::Utils::VerifiedProgram> program;
    const QString refusal = IntegrityRefusal(launch.location, launch.checksums, program);
    if (!refusal.isEmpty()) {
        Log::LogError(QString("Stowkeeper is missing or corrupted.\nFailed to validate integrity of stowkeeper "
                              "executable file %1, checksum is incorrect or file is missing.")
                          .arg(launch.location));
        Log::LogError(QString("<%1> The back end is not started: %2.").arg(launch.tag, refusal));
        ReportUnstarted(launch.location, refusal);
        process->deleteLater();
        return StartOutcome::Refused;
    }
    child = process;
    connect(process, &QProcess::readyReadStandardOutput, this, &BackendRun::ReadOutput);
    connect(
        process, &QProcess::finished, this,
        [this](int exitCode, QProcess::ExitStatus exitStatus) {
            ReadOutput();
            EndLeftovers(exitCode, exitStatus);
            End(exitCode, exitStatus);
        },
        Qt::QueuedConnection);
    connect(process, &QProcess::finished, process, &QObject::deleteLater, Qt::QueuedConnection);
    connect(process, &QProcess::errorOccurred, this, [this, tag = launch.tag](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart || !child) {
            return;
        }
        const QString reason = child->errorString();
        child->deleteLater();
        EndUnstarted(tag, reason);
    });
    started = true;
    tag = launch.tag;
    location = launch.location;
    // Ctrl-C in the terminal is the installer's to handle: a back-end run is
    // never cut short by the first one, only waited for. Without a
    // terminal of its own, the back end (and what it starts) cannot be
    // stopped by one; and it does not outlive the installer.
    const std::unique_ptr<Core::Utils::VerifiedProgram::Launch> launched =
        program->RunIn(*process, Core::Utils::VerifiedProgram::Separation::OwnSessionEndingWithStarter);
    // While it runs this process is the reaper of orphans: what its programs
    // left when it was killed from outside stays below this process.
    sweep = std::make_unique<Core::Utils::ProcessSweep>(launch.location);
    sweep->Start(*process, QIODevice::ReadWrite);
    if (const qint64 pid = process->processId(); pid > 0) {
        // Forgotten as soon as the child was waited for, before its id can
        // be given to another process.
        groupLeader = pid;
        if (!Core::Platform::TerminationSignals::EndGroupOnSecondSignal(pid)) {
            Log::LogWarning(QString("<%1> The back end (process %2) is not ended by a second signal: too many "
                                    "process groups are kept.")
                                .arg(tag)
                                .arg(pid));
        }
        connect(
            process, &QProcess::finished, this,
            [this] {
                EndToldStops();
                ForgetGroup();
            },
            Qt::DirectConnection);
        stopCheck = new QTimer(this);
        connect(stopCheck, &QTimer::timeout, this, &BackendRun::CheckForStop);
        stopCheck->start(stopCheckIntervalMs);
    }
    if (const QString failure = launched->Failure(); !failure.isEmpty() && child) {
        EndUnstarted(launch.tag, failure);
    }
    return StartOutcome::Started;
}

void BackendRun::ForgetGroup()
{
    if (groupLeader > 0) {
        Core::Platform::TerminationSignals::ForgetGroup(groupLeader);
        groupLeader = 0;
    }
    if (stopCheck) {
        stopCheck->stop();
    }
}

void BackendRun::EndLeftovers(int exitCode, QProcess::ExitStatus exitStatus)
{
    // A back end that ended by itself ended its programs' processes; one
    // that was killed (by anyone but this run) left them running, and the
    // run must not go on (to a rollback, a rerun) while they do.
    if (sweep && exitStatus == QProcess::CrashExit) {
        // Read before the leftovers end: the sender may be one of them.
        const QString sender = SenderOfEndingSignal(output, sweep->Leader(), exitCode);
        const int ended = sweep->EndRemaining();
        // Said with the back end's output, which the failure shows.
        QString text = QString("The back end (process %1) was ended by signal %2 (%3) before it finished.")
                           .arg(QString::number(sweep->Leader()), QString::number(exitCode),
                                QString::fromLocal8Bit(::strsignal(exitCode)));
        text += sender;
        if (ended > 0) {
            text += QString(" The %1 processes its programs left running were ended.").arg(ended);
        }
        Log::LogError(QString("<%1> %2").arg(tag, text));
        if (!output.isEmpty() && !output.endsWith('\n')) {
            output += '\n';
        }
        output += text.toUtf8();
        emit EndedBySignal(sweep->Leader(), exitCode);
    }
    sweep.reset();
}

void BackendRun::CheckForStop()
{
    if (!child || groupLeader <= 0) {
        return;
    }
    // Looked at without taking the report: the child's end is still waited
    // for by the process object.
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(groupLeader), &info, WSTOPPED | WNOHANG | WNOWAIT) != 0 ||
        info.si_pid != groupLeader || info.si_code != CLD_STOPPED) {
        if (std::exchange(reportedStop, 0) != 0) {
            TellStopOver(groupLeader);
        }
        CheckProgramsForStop();
        return;
    }
    const int signalNumber = info.si_status;
    // Job control cannot stop it (its process group has no parent in its
    // session): a stop is someone's choice (SIGSTOP), and the back end goes
    // on when it is continued. Said once per stop.
    if (reportedStop != signalNumber) {
        reportedStop = signalNumber;
        Log::LogWarning(QString("<%1> The back end (process %2) is stopped by %3; the run waits until it is "
                                "continued.")
                            .arg(tag)
                            .arg(groupLeader)
                            .arg(SignalName(signalNumber)));
        emit WaitsOnStoppedProgram(QDir::toNativeSeparators(location), groupLeader);
    }
}

void BackendRun::CheckProgramsForStop()
{
    QHash<int, int> stillStopped;
    for (const int program : Core::Platform::ChildrenOf(int(groupLeader))) {
        if (!Core::Platform::ReadProcessStatus(program).stopped) {
            continue;
        }
        const int checks = stoppedPrograms.value(program) + 1;
        stillStopped.insert(program, checks);
        if (checks != stoppedChecksBeforeTold) {
            continue;
        }
        const QString commandLine = Core::CommandLine::MaskedArgumentLine(ProgramCommandLine(program));
        Log::LogWarning(QString("<%1> The program '%2' (process %3) of the back end (process %4) is stopped; the run "
                                "waits until it is continued.")
                            .arg(tag, commandLine, QString::number(program), QString::number(groupLeader)));
        emit WaitsOnStoppedProgram(commandLine, program);
    }
    // A program that runs again, or ended, is told again at its next stop.
    for (auto told = stoppedPrograms.cbegin(); told != stoppedPrograms.cend(); ++told) {
        if (told.value() >= stoppedChecksBeforeTold && !stillStopped.contains(told.key())) {
            TellStopOver(told.key());
        }
    }
    stoppedPrograms = stillStopped;
}

void BackendRun::EndToldStops()
{
    if (std::exchange(reportedStop, 0) != 0) {
        TellStopOver(groupLeader);
    }
    const QHash<int, int> told = std::exchange(stoppedPrograms, {});
    for (auto program = told.cbegin(); program != told.cend(); ++program) {
        if (program.value() >= stoppedChecksBeforeTold) {
            TellStopOver(program.key());
        }
    }
}

void BackendRun::TellStopOver(qint64 pid)
{
    if (pid == groupLeader) {
        Log::LogInfo(QString("<%1> The back end (process %2) is no longer stopped.").arg(tag).arg(pid));
    } else {
        Log::LogInfo(QString("<%1> The program (process %2) of the back end (process %3) is no longer stopped.")
                         .arg(tag, QString::number(pid), QString::number(groupLeader)));
    }
    emit NoLongerWaitsOnStoppedProgram(pid);
}

void BackendRun::ReadOutput()
{
    if (child) {
        output += child->readAllStandardOutput();
    }
}

void BackendRun::ReportUnstarted(const QString& location, const QString& reason)
{
    // The user reads why (a changed or not executable program), and that
    // nothing was undone for it.
    const QString text = QString("The back-end program '%1' was not started: %2. This step changed nothing; what is "
                                 "installed stays installed.")
                             .arg(QDir::toNativeSeparators(location), reason);
    if (!Log::GetUserInterfaceErrors().contains(text)) {
        Log::LogUserInterfaceError(text);
    }
}

void BackendRun::EndUnstarted(const QString& tag, const QString& reason)
{
    Log::LogError(QString("<%1> The back end could not be started: %2").arg(tag, reason));
    ReportUnstarted(location, reason);
    QMetaObject::invokeMethod(
        this, [this] { End(-1, QProcess::CrashExit); }, Qt::QueuedConnection);
}

void BackendRun::End(int exitCode, QProcess::ExitStatus exitStatus)
{
    if (ended) {
        return;
    }
    ended = true;
    emit Ended(exitCode, exitStatus);
}

bool BackendRunSucceeded(int exitCode, QProcess::ExitStatus exitStatus)
{
    return exitStatus == QProcess::NormalExit && exitCode == 0;
}

} // namespace ZolvaInstaller::InstallClient::Operations
