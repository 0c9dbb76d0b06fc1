#include "core/utils/process_launcher.h"

#include "core/commandline/command_line_parser_base.h"
#include "core/commandline/credential_mask.h"
#include "core/log/log.h"
#include "core/platform/elevation.h"
#include "core/user_visible_strings_base.h"
#include "core/utils/kept_output.h"
#include "core/utils/noexec_hint.h"
#include "core/utils/process_image.h"
#include "core/utils/process_sweep.h"
#include "core/utils/program_wait.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace ZolvaInstaller::Core::Utils {

namespace {

// The exit code to report for a process that has ended, failed or run out
// of time: its own code after a normal exit; otherwise never 0.
int ReportedExitCode(const QProcess& process, bool finished)
{
    const int code = process.exitCode();
    if (finished && process.exitStatus() == QProcess::NormalExit && process.error() != QProcess::FailedToStart) {
        return code;
    }
    return code != 0 ? code : -1;
}

// Why `info` cannot be started as a program; empty when it can. `name`:
// what the user knows it by, when that is not its path.
QString ProgramProblem(const QFileInfo& info, const QString& name = QString())
{
    const QString path = info.absoluteFilePath();
    const QString shown = name.isEmpty() || name == path ? QString("'%1'").arg(path)
                                                         : QString("'%1' (run from '%2')").arg(name, path);
    if (!info.exists()) {
        return QString("%1 does not exist.").arg(shown);
    }
    if (const QString where = WhyNoProgramRunsThere(path); !where.isEmpty()) {
        return QString("%1 cannot be run: %2.").arg(shown, where);
    }
    if (!info.isExecutable()) {
        return QString("%1 is not executable.").arg(shown);
    }
    return QString();
}

// Why a program that started did not end normally: the signal that ended
// it, or the process object's own reason (a time-out, say).
QString AbnormalEnd(const QProcess& process, bool finished)
{
    if (finished && process.exitStatus() == QProcess::CrashExit) {
        const int number = process.exitCode();
        return QString("The program was ended by signal %1 (%2).")
            .arg(QString::number(number), QString::fromLocal8Bit(::strsignal(number)));
    }
    return process.errorString();
}

}  // namespace

QProcess* CreateQProcess(const QString& program, const QList<QString>& arguments, const QString& workingDirectory)
{
    const QFileInfo info(program);
    const QString path = info.absoluteFilePath();
    Log::LogInfo(QString("Create process of '%1' with parameters: %2.")
                     .arg(path, CommandLine::MaskedArgumentLine(arguments)));
    const QString problem = ProgramProblem(info);
    if (!problem.isEmpty()) {
        Log::LogError(problem);
        return nullptr;
    }
    auto* process = new QProcess();
    process->setProgram(path);
    process->setArguments(arguments);
    if (!workingDirectory.isEmpty()) {
        process->setWorkingDirectory(workingDirectory);
    }
    process->setProcessChannelMode(QProcess::MergedChannels);
    return process;
}

bool LaunchProcess(const QString& program, const QList<QString>& arguments, const QString& workingDirectory,
                   QString& output, int& exitCode, int timeoutMs, int* endingSignal, const QString& name)
{
    exitCode = 0;
    if (endingSignal) {
        *endingSignal = 0;
    }
    output.clear();
    std::unique_ptr<QProcess> process(CreateQProcess(program, arguments, workingDirectory));
    if (!process) {
        // Never started: no code of its own, and the reason is the output.
        exitCode = -1;
        output = ProgramProblem(QFileInfo(program), name);
        return true;
    }
    ProcessSweep sweep(name.isEmpty() ? process->program() : name);
    QProcessEnvironment environment = sweep.Environment();
    if (!name.isEmpty() && name != process->program()) {
        environment.insert(programFileVariable, name);
    }
    process->setProcessEnvironment(environment);
    RunWhenNotBusy(*process, &ProcessSweep::EnterOwnGroup);
    // Bytes, decoded once at the end: a chunk may end inside a character.
    KeptOutput kept;
    QObject::connect(process.get(), &QProcess::readyReadStandardOutput, process.get(),
                     [&kept, raw = process.get()] { kept.Append(raw->readAllStandardOutput()); });
    // Nothing is written to the program: a read of its input ends at once
    // instead of waiting for the whole time limit.
    process->setStandardInputFile(QProcess::nullDevice());
    sweep.Start(*process, QIODevice::ReadOnly);
    const bool started = process->waitForStarted(timeoutMs);
    const bool finished =
        started && WaitForEndContinuingStops(*process,
                                             timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                           : QDeadlineTimer(timeoutMs),
                                             name);
    kept.Append(process->readAllStandardOutput());
    const bool failed = !finished || process->exitStatus() != QProcess::NormalExit;
    // Taken before the kill below, which would make it "crashed".
    const QString reason = AbnormalEnd(*process, finished);
    if (endingSignal && finished && process->exitStatus() == QProcess::CrashExit) {
        *endingSignal = process->exitCode();
    }
    // Whatever the program left running goes with it, on success as on
    // failure; a program still running here has run out of time.
    if (process->state() != QProcess::NotRunning) {
        process->kill();
    }
    const int leftRunning = sweep.EndRemaining();
    if (process->state() != QProcess::NotRunning) {
        process->waitForFinished(-1);
    }
    output = QString::fromUtf8(kept.Text());
    if (!failed) {
        exitCode = process->exitCode();
        return false;
    }
    exitCode = ReportedExitCode(*process, finished);
    if (!output.isEmpty()) {
        output += "\n";
    }
    output += reason;
    if (leftRunning > 0) {
        output += "\n" + ProcessSweep::Note(leftRunning);
    }
    return true;
}

int LaunchProcess(const QString& program, const QList<QString>& arguments, QString&, bool wait, bool elevated)
{
    const QFileInfo info(program);
    if (!elevated) {
        Log::LogInfo(QString("<LaunchProcess>: no uac restart needed, wait=%1.").arg(wait ? 1 : 0));
        QProcess process;
        if (!wait) {
            // Started on its own, so that it outlives this call and the
            // process object: it keeps this process's standard streams.
            process.setProgram(info.absoluteFilePath());
            process.setArguments(arguments);
            qint64 pid = 0;
            if (!process.startDetached(&pid)) {
                Log::LogError(QString("<LaunchProcess>: cannot start '%1': %2.")
                                  .arg(info.absoluteFilePath(), process.errorString()));
                return -1;
            }
            Log::LogInfo(QString("<LaunchProcess>: started process %1 without waiting.").arg(pid));
            return 0;
        }
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.setInputChannelMode(QProcess::ForwardedInputChannel);
        process.start(info.absoluteFilePath(), arguments, QIODevice::ReadWrite);
        const bool finished = process.waitForFinished(-1);
        const int code = ReportedExitCode(process, finished);
        Log::LogInfo(QString("<LaunchProcess>: process exit status is %1, exit code is %2.")
                         .arg(QString::number(int(process.exitStatus())), QString::number(code)));
        return code;
    }

    return LaunchElevated(program, arguments, info.absolutePath());
}

int LaunchElevated(const QString& program, const QList<QString>& arguments, const QString& workingDirectory)
{
    QList<QString> elevatedArguments = arguments;
    elevatedArguments.append("--" + CommandLine::CommandLineParserBase::Admin);
    const QString prompt = UserVisibleStringsBase::Translate("[MacOSAdministrativePrivilegesRequestHeader]");
    Log::LogInfo(QString("<LaunchProcess>: start child process with command: '%1'.")
                     .arg(CommandLine::MaskedArgumentLine(QList<QString>{program} + elevatedArguments)));
    // The program's output reaches this process's standard output directly;
    // nothing goes through a file in a shared folder.
    const int code = Platform::Elevation().RunElevated(program, elevatedArguments, workingDirectory, prompt);
    Log::LogInfo(QString("<LaunchProcess>: child process finished with exit code: '%1'.").arg(code));
    return code;
}

int LaunchProcess(const QString& program, const QList<QString>& arguments, bool wait, bool elevated)
{
    QString unused;
    return LaunchProcess(program, arguments, unused, wait, elevated);
}

int ShellUtils::ShellCommand(const std::string& command)
{
    Log::LogDebug("ShellCommand: started for [{}]", command);
    const int status = std::system(command.c_str());
    Log::LogDebug("ShellCommand: result [{}]", status);
    return status;
}

int ShellUtils::ShellCommandStatusOutput(const std::string& command, std::string& output)
{
    Log::LogDebug("ShellCommandStatusOutput: started for [{}]", command);
    const std::string marked = command + " 2>&1;echo [[$?]]";
    struct PipeCloser {
        void operator()(FILE* pipe) const { pclose(pipe); }
    };
    std::unique_ptr<FILE, PipeCloser> pipe(popen(marked.c_str(), "r"));
    if (!pipe) {
        Log::LogError("ShellCommandStatusOutput: fail open pipe");
        return 1;
    }
    std::string gathered;
    char buffer[1024];
    while (std::fgets(buffer, sizeof(buffer), pipe.get())) {
        gathered += buffer;
    }
    if (!gathered.empty() && gathered.back() == '\n') {
        gathered.pop_back();
    }
    const size_t open = gathered.rfind("[[");
    const size_t close = gathered.rfind("]]");
    if (open == std::string::npos || close == std::string::npos || close < open) {
        // The shell never printed its status: nothing says the command worked.
        output += gathered;
        Log::LogDebug("ShellCommandStatusOutput: result [{}] code [{}]", output, 1);
        return 1;
    }
    std::string text = gathered.substr(0, open);
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    const int status = std::atoi(gathered.substr(open + 2, close - open - 2).c_str());
    output += text;
    Log::LogDebug("ShellCommandStatusOutput: result [{}] code [{}]", output, status);
    return status;
}

}  // namespace ZolvaInstaller::Core::Utils
