/*
 * Runs external commands in order, repeating each one until an attempt is accepted or its attempts
 * are used up. LaunchCommands works out the working directory and holds the retry loop, while
 * RunOnce ends the listed processes, launches once and judges the outcome. A command that uses up
 * its attempts sets the overall result to 1, which no later success resets.
 */
#include "stowkeeper/ide/launch_commands.h"

#include "core/log/log.h"
#include "core/utils/process_launcher.h"
#include "core/utils/process_search.h"
#include "stowkeeper/utils/standard_error_writer.h"

#include <QFileInfo>

namespace ZolvaInstaller::IntegrationTools {

namespace {

bool RunOnce(const LaunchCommand& command, const QString& workingDirectory,
             const QMap<QString, QList<QString>>& processesToEnd, int attempt, int attempts,
             const QList<int>& acceptedExitCodes, int timeoutMs)
{
    // The lookup needs the same text as the command's executable; for a path that is no key it
    // gives an empty list and nothing is ended.
    for (const QString& name : processesToEnd.value(command.first)) {
        Core::Utils::KillProcessByName(name);
    }
    QString output;
    int exitCode = 0;
    const bool failed =
        Core::Utils::LaunchProcess(command.first, command.second, workingDirectory, output, exitCode, timeoutMs);
    // The exit code starts at 0, so the launch result has to be tested too: a failed launch could
    // otherwise pass for an accepted 0.
    if (!failed && acceptedExitCodes.contains(exitCode)) {
        Core::Log::LogInfo(QString("Attempt %1 of %2 successful. Execution of %3 finished with exit code %4, output: \n%5")
                               .arg(QString::number(attempt), QString::number(attempts), command.first,
                                    QString::number(exitCode), output));
        return true;
    }
    Core::Utils::StandardErrorWriter::Message(
        QString("Attempt %1 of %2 failed. Execution of %3 failed with exit code %4, output: \n%5")
            .arg(QString::number(attempt), QString::number(attempts), command.first, QString::number(exitCode),
                 output),
        true);
    return false;
}

} // namespace

int LaunchCommands(const QList<LaunchCommand>& commands, const QMap<QString, QList<QString>>& processesToEnd,
                   int attempts, const QList<int>& acceptedExitCodes, int timeoutMs)
{
    if (commands.isEmpty()) {
        Core::Log::LogInfo(QString("No executables to launch"));
        return 0;
    }
    int result = 0;
    for (const LaunchCommand& command : commands) {
        const QString workingDirectory = QFileInfo(command.first).absolutePath();
        Core::Log::LogInfo(QString("Launch process. Executable: %1, command line arguments: %2, working directory: %3")
                               .arg(command.first, command.second.join(' '), workingDirectory));
        bool succeeded = false;
        // With 3 attempts and a success on the second, the third is not made; with 0 attempts
        // nothing is launched and the command counts as failed.
        for (int attempt = 1; attempt <= attempts && !succeeded; ++attempt) {
            succeeded = RunOnce(command, workingDirectory, processesToEnd, attempt, attempts, acceptedExitCodes,
                                timeoutMs);
        }
        if (!succeeded) {
            result = 1;
        }
    }
    return result;
}

} // namespace ZolvaInstaller::IntegrationTools
