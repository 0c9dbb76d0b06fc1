#include "tests/support/silent_installer_runs.h"

#include "tests/support/backend_inspection.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

namespace ZolvaInstaller::Testing {

namespace {

// The line a run writes with its arguments.
QString CommandLineOf(const QString& log)
{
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
    logs.sort();
    return logs;
}

} // namespace

QString InstallerClosingLine(int code)
{
    return QString("<Installer> >>> THE INSTALLER FINISHED WITH CODE %1 <<<").arg(code);
}

SilentInstallerRuns::SilentInstallerRuns(const TestPackage& package)
    : package(package), user("zolva-test-" + QFileInfo(package.Root()).fileName())
{
}

SilentInstallerRuns::~SilentInstallerRuns()
{
    QDir("/tmp/" + user).removeRecursively();
}

QProcessEnvironment SilentInstallerRuns::Environment() const
{
    QProcessEnvironment environment = package.InstallerEnvironment();
    environment.insert("USER", user);
    return environment;
}

QStringList SilentInstallerRuns::ActionArguments(const QString& action, const QString& productId,
                                                 const QString& productVersion, const QString& installDir) const
{
    QStringList arguments{"--action", action, "--product-id", productId};
    if (action == "install") {
        arguments << "--eula" << "accept" << "--product-ver" << productVersion << "--package-path"
                  << package.PackageFolder();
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

SilentRunResult SilentInstallerRuns::Run(const QStringList& arguments, const QProcessEnvironment& environment) const
{
    SilentRunResult result;
    result.logFolder = QDir(package.LogFolder()).filePath(QString("run-%1").arg(++runs, 2, 10, QChar('0')));
    QDir().mkpath(result.logFolder);
    QFile::setPermissions(result.logFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    static_cast<TestRunResult&>(result) =
        package.RunInstaller(QStringList{"--silent"} + arguments + QStringList{"--log-dir", result.logFolder},
                             environment);

    for (const QString& log : MainLogs(result.logFolder)) {
        if (!IsSelfRemovalLog(log)) {
            result.mainLog = log;
        }
    }
    if (result.mainLog.isEmpty()) {
        return result;
    }
    result.closingLine = LastLoggedText(result.mainLog);
    result.selfRemovalStarted = ReadFile(result.mainLog).contains("<SelfRemove> Started installer");
    if (result.selfRemovalStarted) {
        // The copy is detached: its closing line in its log is the only sign
        // that it is done.
        WaitUntil(
            [&] {
                for (const QString& log : MainLogs(result.logFolder)) {
                    if (IsSelfRemovalLog(log) && LastLoggedText(log).startsWith("<Installer> >>> THE INSTALLER FINISHED")) {
                        result.selfRemovalLog = log;
                        result.selfRemovalClosingLine = LastLoggedText(log);
                        return true;
                    }
                }
                return false;
            },
            120000);
    }
    return result;
}

} // namespace ZolvaInstaller::Testing
