/*
 * Starts the installer silently under the conditions set on the object and gathers what the run
 * left behind. Every start goes through StartIn, which prepares the child and builds the command
 * line from the options as they are at that moment, so they must be set before. Run does the whole
 * path in a new log folder and RunIn in a given one; after Start, the caller passes the process
 * and its log folder to Finish. Collect then reads the logs, and waits for a detached self-removal
 * if the main log tells of one.
 */
#include "tests/support/silent_installer_runs.h"

#include "tests/support/backend_inspection.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <stdexcept>

#include <csignal>
#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

namespace ZolvaInstaller::Testing {

namespace {

// The line a run writes with its arguments.
QString CommandLineOf(const QString& log)
{
    // The capture ends with the line; a log without such a line gives an empty string, by which
    // MainLogs leaves it out.
    static const QRegularExpression line(QStringLiteral("<Installer> Command line: ([^\\n]*)"));
    return line.match(QString::fromUtf8(ReadFile(log))).captured(1);
}

bool IsSelfRemovalLog(const QString& log)
{
    return CommandLineOf(log).contains("--self-remove");
}

// The installer's main logs in the folder: they name their command line.
QStringList MainLogs(const QString& folder)
{
    QStringList logs;
    QDirIterator files(folder, {"installer*.log"}, QDir::Files);
    while (files.hasNext()) {
        const QString file = files.next();
        if (!CommandLineOf(file).isEmpty()) {
            logs << file;
        }
    }
    // A folder is listed in no promised order; sorting makes the choice in Collect repeatable.
    logs.sort();
    return logs;
}

} // namespace

// Collect looks for the beginning of this same text to see that the self-removal is done, so the
// two must change together.
QString InstallerClosingLine(int code)
{
    return QString("<Installer> >>> THE INSTALLER FINISHED WITH CODE %1 <<<").arg(code);
}

// The root's folder name keeps objects with differently named roots apart: "/x/abc" gives
// "zolva-test-abc".
SilentInstallerRuns::SilentInstallerRuns(const TestPackage& package)
    : package(package), userName("zolva-test-" + QFileInfo(package.Root()).fileName())
{
}

SilentInstallerRuns::~SilentInstallerRuns()
{
    QDir("/tmp/" + userName).removeRecursively();
}

QProcessEnvironment SilentInstallerRuns::Environment() const
{
    QProcessEnvironment environment = package.InstallerEnvironment();
    environment.insert("USER", userName);
    return environment;
}

QStringList SilentInstallerRuns::ActionArguments(const QString& action, const QString& productId,
                                                 const QString& productVersion, const QString& installDir) const
{
    QStringList arguments{"--action", action, "--product-id", productId};
    // Other actions ignore productVersion and installDir.
    if (action == "install") {
        arguments << "--eula"
                  << "accept"
                  << "--product-ver" << productVersion << "--package-path" << package.PackageFolder();
        if (!installDir.isEmpty()) {
            arguments << "--install-dir" << installDir;
        }
    }
    return arguments;
}

SilentRunResult SilentInstallerRuns::Run(const QStringList& arguments) const
{
    return Run(arguments, Environment());
}

QString SilentInstallerRuns::NextLogFolder() const
{
    // The counter goes up before use and two digits are a minimum: run-01, run-10, run-100.
    const QString folder = QDir(package.LogFolder()).filePath(QString("run-%1").arg(++runs, 2, 10, QChar('0')));
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // With mode 0700 another user could not write logs here unless the folder is handed over.
    if (user && ::chown(QFile::encodeName(folder).constData(), user->first, user->second) != 0) {
        throw std::runtime_error("cannot give " + folder.toStdString() + " to the run's user");
    }
    return folder;
}

std::unique_ptr<QProcess> SilentInstallerRuns::StartIn(const QStringList& arguments,
                                                       const QProcessEnvironment& environment,
                                                       const QString& logFolder) const
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->setWorkingDirectory(package.Root());
    if (terminal) {
        // Attach sets the process's child modifier, and a QProcess holds just one, so the options
        // of the other branch would be lost without notice.
        if (user || fileSizeLimit || ownProcessGroup || !ignoredSignals.isEmpty() || outputDescriptor >= 0) {
            throw std::logic_error("a run on a terminal takes no other start options");
        }
        terminal->Attach(*process);
    } else if (user || fileSizeLimit || ownProcessGroup || !ignoredSignals.isEmpty() || outputDescriptor >= 0) {
        // The modifier stays with the returned process, so it captures copies and not this object.
        const std::optional<std::pair<unsigned, unsigned>> ids = user;
        const std::optional<qint64> limit = fileSizeLimit;
        const bool ownGroup = ownProcessGroup;
        const QList<int> ignored = ignoredSignals;
        const int output = outputDescriptor;
        // Runs in the child before the program: async-signal-safe calls only.
        process->setChildProcessModifier([ids, limit, ownGroup, ignored, output] {
            if (output >= 0 && (::dup2(output, STDOUT_FILENO) < 0 || ::dup2(output, STDERR_FILENO) < 0)) {
                ::_exit(126);
            }
            // The child leads a new group whose id is its pid, so the run can be signalled as a
            // group without reaching the test.
            if (ownGroup && ::setpgid(0, 0) != 0) {
                ::_exit(126);
            }
            // An ignored signal stays ignored across exec, which a handler would not.
            for (const int number : ignored) {
                if (::signal(number, SIG_IGN) == SIG_ERR) {
                    ::_exit(126);
                }
            }
            if (limit) {
                const rlimit bound{rlim_t(*limit), rlim_t(*limit)};
                // An ignored SIGXFSZ would turn a write past the limit into a plain error; by
                // default it ends the process. As this follows the loop above, it also wins over
                // ignoredSignals.
                struct sigaction standard = {};
                standard.sa_handler = SIG_DFL;
                if (::setrlimit(RLIMIT_FSIZE, &bound) != 0 || ::sigaction(SIGXFSZ, &standard, nullptr) != 0) {
                    ::_exit(126);
                }
            }
            // The pair holds the user first and the group second, but the user is changed last,
            // because that gives up the right to change groups.
            if (ids && (::setgroups(0, nullptr) != 0 || ::setgid(ids->second) != 0 || ::setuid(ids->first) != 0)) {
                ::_exit(126);
            }
        });
    }
    const QStringList installerArguments = QStringList{"--silent"} + arguments + QStringList{"--log-dir", logFolder};
    if (wrapper.isEmpty()) {
        process->start(package.InstallerProgram(), installerArguments);
    } else {
        // A wrapper of {"nice", "-n", "5"} starts nice with "-n 5", then the installer's path and
        // its arguments.
        process->start(wrapper.first(), wrapper.mid(1) + QStringList{package.InstallerProgram()} + installerArguments);
    }
    return process;
}

std::unique_ptr<QProcess> SilentInstallerRuns::Start(const QStringList& arguments, QString& logFolder) const
{
    return Start(arguments, Environment(), logFolder);
}

std::unique_ptr<QProcess> SilentInstallerRuns::Start(const QStringList& arguments,
                                                     const QProcessEnvironment& environment, QString& logFolder) const
{
    logFolder = NextLogFolder();
    return StartIn(arguments, environment, logFolder);
}

SilentRunResult SilentInstallerRuns::Run(const QStringList& arguments, const QProcessEnvironment& environment) const
{
    SilentRunResult result;
    result.logFolder = NextLogFolder();
    const std::unique_ptr<QProcess> process = StartIn(arguments, environment, result.logFolder);
    // Read back from the process, so that the record includes any wrapper and the log folder.
    result.command = QStringList{process->program()} + process->arguments();
    // Assigns the base part alone, which keeps the log folder and command set above.
    static_cast<TestRunResult&>(result) = FinishRun(*process);
    Collect(result);
    return result;
}

SilentRunResult SilentInstallerRuns::RunIn(const QString& logFolder, const QStringList& arguments) const
{
    const std::unique_ptr<QProcess> process = StartIn(arguments, Environment(), logFolder);
    return Finish(*process, logFolder);
}

SilentRunResult SilentInstallerRuns::Finish(QProcess& process, const QString& logFolder)
{
    SilentRunResult result;
    result.logFolder = logFolder;
    result.command = QStringList{process.program()} + process.arguments();
    static_cast<TestRunResult&>(result) = FinishRun(process);
    Collect(result);
    return result;
}

void SilentInstallerRuns::Collect(SilentRunResult& result)
{
    // The folder given to RunIn may hold logs of several runs; the last by name is kept.
    for (const QString& log : MainLogs(result.logFolder)) {
        if (!IsSelfRemovalLog(log)) {
            result.mainLog = log;
        }
    }
    if (result.mainLog.isEmpty()) {
        return;
    }
    result.closingLine = LastLoggedText(result.mainLog);
    // Without this line there is no second log to expect, and the long wait below is skipped.
    result.selfRemovalStarted = ReadFile(result.mainLog).contains("<SelfRemove> Started installer");
    if (result.selfRemovalStarted) {
        // The copy is detached: its closing line in its log is the only sign
        // that it is done.
        WaitUntil(
            [&] {
                // Listed anew at each try, as the copy's log may appear only after the run has
                // ended.
                for (const QString& log : MainLogs(result.logFolder)) {
                    if (IsSelfRemovalLog(log) &&
                        LastLoggedText(log).startsWith("<Installer> >>> THE INSTALLER FINISHED")) {
                        result.selfRemovalLog = log;
                        result.selfRemovalClosingLine = LastLoggedText(log);
                        return true;
                    }
                }
                return false;
            },
            120000);
    }
}

std::string Described(const SilentRunResult& run)
{
    QFile log(run.mainLog);
    const QString logText = !run.mainLog.isEmpty() && log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll())
                                                                                     : QString("(none)");
    // The four texts go in with one arg call, so a "%4" within the program's output is not taken
    // for a place marker.
    return QString("exit %1\n%2%3\nlog %4:\n%5")
        .arg(run.exitCode)
        .arg(run.standardOutput, run.standardError, run.mainLog, logText)
        .toStdString();
}

} // namespace ZolvaInstaller::Testing
