// Signals as a terminal, nohup and scripts send them to a silent run of the
// installer program with the real back end, which the fault shim holds
// (SIGSTOP) at a chosen change of the installation folder so that a signal
// comes while it works: a second Ctrl-C leaves no process of the run behind,
// a signal ignored at the start stays ignored, a signal during the rollback
// of a failure does not turn the failure into a cancel, the back end has no
// terminal to be stopped by, and it holds none of the installer's files.
#include "tests/installer/installer_runs.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/process_state.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cerrno>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

namespace ZolvaInstaller::Testing {
namespace silent_signals_test {
namespace {

using namespace OfflineProduct;

// Where the shim stops the back end.
struct StopAt {
    QString path;      // a change of a file whose path holds this
    QString text;      // a write whose data holds this; empty: any change, a deletion too
    QString armText;   // counted only after a write that holds this; empty: from the start
};

class SilentSignals : public ::testing::Test {
protected:
    explicit SilentSignals(TestPackageDescription description) : package(std::move(description))
    {
        ServePackageFolder(server, package);
        runs.RunInOwnProcessGroup();
    }
    SilentSignals() : SilentSignals(Description(server.Url(""))) {}

    QStringList InstallArguments() const
    {
        return runs.ActionArguments("install", productId, productVersion, installDir);
    }

    QStringList Registered() const
    {
        const QString database = RunDatabaseFile(package);
        return QFileInfo::exists(database) ? SqliteRows(database, "SELECT id FROM component ORDER BY id")
                                           : QStringList();
    }

    QStringList Installed() const { return FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")); }

    // Starts the installer in a process group of its own and waits until a
    // back end of it is held where `stop` says; `backEnd` receives its id.
    // Null (with the failure recorded) when that stage was never reached.
    std::unique_ptr<QProcess> StartHeld(const QStringList& arguments, const StopAt& stop, QString& logs,
                                        qint64& backEnd)
    {
        QProcessEnvironment environment = runs.Environment();
        environment.insert("LD_PRELOAD", environment.value("LD_PRELOAD") + ":" + ZOLVA_FAULT_SHIM_LIBRARY);
        environment.insert("ZOLVA_FAULT_KILL_AT", "1");
        environment.insert("ZOLVA_FAULT_PATH", stop.path);
        if (!stop.text.isEmpty()) {
            environment.insert("ZOLVA_FAULT_TEXT", stop.text);
        }
        if (!stop.armText.isEmpty()) {
            environment.insert("ZOLVA_FAULT_ARM_TEXT", stop.armText);
        }
        environment.insert("ZOLVA_FAULT_STOP", "1");
        std::unique_ptr<QProcess> installer = runs.Start(arguments, environment, logs);
        if (!installer->waitForStarted()) {
            ADD_FAILURE() << "the installer did not start";
            return nullptr;
        }
        backEnd = 0;
        WaitUntil(
            [&] {
                for (const qint64 pid : RunningBackEnds(package)) {
                    if (IsStopped(pid)) {
                        backEnd = pid;
                    }
                }
                return backEnd != 0 || installer->state() == QProcess::NotRunning;
            },
            120000);
        if (backEnd == 0) {
            ADD_FAILURE() << "the back end never reached the file";
            return nullptr;
        }
        return installer;
    }

    // Ctrl-C: the terminal signals the installer's whole group; true once
    // the installer has taken note of it.
    static bool CtrlC(const QProcess& installer, const QString& logs, int times = 1)
    {
        const QString noted = "Signal 2 received";
        for (int i = 1; i <= times; ++i) {
            if (::kill(-static_cast<pid_t>(installer.processId()), SIGINT) != 0 ||
                !WaitUntil([&] { return InstallerLogTexts({logs}).join('\n').count(noted) >= i; })) {
                return false;
            }
        }
        return true;
    }

    HttpTestServer server;
    TestPackage package;
    SilentInstallerRuns runs{package};
    QString installDir = QDir(package.Root()).filePath("install");
};

// The second Ctrl-C ends the installer at once, and the back end with it:
// killed by the installer before it ends, not left to go on alone; the same
// install then succeeds, as after any kill. (This process adopts what the
// installer leaves behind, so it sees how the back end ended; a parent in
// the session also keeps the kernel from hanging up the back end's group
// when it is orphaned, which would end a stopped back end by itself.)
TEST_F(SilentSignals, ASecondCtrlCKillsTheBackEndBeforeTheInstallerEndsAndTheInstallThenSucceeds)
{
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const auto adoptNoMore = qScopeGuard([] { ::prctl(PR_SET_CHILD_SUBREAPER, 0); });
    QString logs;
    qint64 backEnd = 0;
    const std::unique_ptr<QProcess> installer =
        StartHeld(InstallArguments(), {installDir + "/bin/", "echo studio", {}}, logs, backEnd);
    ASSERT_TRUE(installer);
    ASSERT_TRUE(CtrlC(*installer, logs)) << "the installer took no note of the first signal";
    ASSERT_EQ(::kill(-static_cast<pid_t>(installer->processId()), SIGINT), 0);

    const TestRunResult ended = FinishRun(*installer, 60000);
    EXPECT_TRUE(ended.crashed) << "ended by the signal: " << ended.standardOutput.toStdString();
    EXPECT_EQ(installer->exitStatus(), QProcess::CrashExit);
    // A back end still running when the installer ended comes to this
    // process; one that ended first may have been collected by the
    // installer in its last instant, and then it is no child of ours.
    siginfo_t info{};
    bool collectedByTheInstaller = false;
    const bool reaped = WaitUntil([&] {
        info = {};
        if (::waitid(P_PID, static_cast<id_t>(backEnd), &info, WEXITED | WNOHANG) != 0) {
            collectedByTheInstaller = errno == ECHILD;
            return collectedByTheInstaller;
        }
        return info.si_pid == static_cast<pid_t>(backEnd);
    });
    if (!reaped) {
        ::kill(static_cast<pid_t>(backEnd), SIGKILL);
        ::waitid(P_PID, static_cast<id_t>(backEnd), &info, WEXITED);
    }
    EXPECT_TRUE(reaped) << "the back end (process " << backEnd << ") went on without the installer";
    if (collectedByTheInstaller) {
        EXPECT_NE(::kill(static_cast<pid_t>(backEnd), 0), 0) << "the back end is still there";
    } else {
        EXPECT_EQ(info.si_code, CLD_KILLED);
        EXPECT_EQ(info.si_status, SIGKILL);
    }
    EXPECT_TRUE(RunningBackEnds(package).isEmpty());
    EXPECT_NE(Registered(), QStringList({productId, coreId, docsId, pluginsId}));

    const SilentRunResult again = runs.Run(InstallArguments());
    ASSERT_EQ(again.exitCode, 0) << again.standardOutput.toStdString() << again.standardError.toStdString();
    EXPECT_EQ(Installed(), InstalledNames({coreId, docsId, pluginsId}));
    EXPECT_EQ(Registered(), QStringList({productId, coreId, docsId, pluginsId}));
}

// Under nohup a hang-up is ignored, and so is Ctrl-C for a script's
// "cmd &": the run goes on to its end while both come.
TEST_F(SilentSignals, SignalsIgnoredAtTheStartStayIgnoredAndTheRunCompletes)
{
    runs.IgnoreAtStart({SIGHUP, SIGINT});
    QString logs;
    qint64 backEnd = 0;
    const std::unique_ptr<QProcess> installer =
        StartHeld(InstallArguments(), {installDir + "/bin/", "echo studio", {}}, logs, backEnd);
    ASSERT_TRUE(installer);
    // An ignored signal is dropped as it is sent.
    ASSERT_EQ(::kill(-static_cast<pid_t>(installer->processId()), SIGHUP), 0);
    ASSERT_EQ(::kill(-static_cast<pid_t>(installer->processId()), SIGINT), 0);
    ASSERT_EQ(::kill(static_cast<pid_t>(backEnd), SIGCONT), 0);

    const TestRunResult run = FinishRun(*installer, 120000);
    EXPECT_EQ(run.exitCode, 0) << run.standardOutput.toStdString() << run.standardError.toStdString();
    EXPECT_FALSE(InstallerLogTexts({logs}).join('\n').contains(QRegularExpression("Signal \\d+ received")));
    EXPECT_EQ(Installed(), InstalledNames({coreId, docsId, pluginsId}));
    EXPECT_EQ(Registered(), QStringList({productId, coreId, docsId, pluginsId}));
    ASSERT_TRUE(AwaitSelfRemovals({logs}));
}

// Ctrl-C that comes as the run is refused on its own grounds (the license
// not accepted): the installer is held while it prints the refusal and gets
// the signal then. The refusal is the one outcome: its code and its line,
// no cancel after it; the log tells of the signal.
TEST_F(SilentSignals, CtrlCAsTheRunIsRefusedEndsWithTheRefusalAlone)
{
    QStringList arguments = InstallArguments();
    arguments.remove(arguments.indexOf("--eula"), 2);
    const QString refusal = "The license agreement was not accepted. Pass --eula accept to accept it.";
    QProcessEnvironment environment = runs.Environment();
    environment.insert("LD_PRELOAD", environment.value("LD_PRELOAD") + ":" + ZOLVA_FAULT_SHIM_LIBRARY);
    environment.insert("ZOLVA_FAULT_KILL_AT", "1");
    // The console's line, which the main thread writes as it decides.
    environment.insert("ZOLVA_FAULT_PATH", "pipe:");
    environment.insert("ZOLVA_FAULT_TEXT", "The license agreement was not accepted");
    environment.insert("ZOLVA_FAULT_STOP", "1");
    QString logs;
    const std::unique_ptr<QProcess> installer = runs.Start(arguments, environment, logs);
    ASSERT_TRUE(installer->waitForStarted());
    ASSERT_TRUE(WaitUntilStopped(*installer)) << installer->readAllStandardError().toStdString();
    const pid_t pid = static_cast<pid_t>(installer->processId());
    ASSERT_EQ(::kill(-pid, SIGINT), 0);
    ASSERT_EQ(::kill(pid, SIGCONT), 0);

    const SilentRunResult ended = SilentInstallerRuns::Finish(*installer, logs);
    const QString told = ended.standardOutput + ended.standardError;
    EXPECT_FALSE(ended.crashed) << Described(ended);
    EXPECT_EQ(ended.exitCode, 3) << Described(ended);
    EXPECT_EQ(ended.closingLine, InstallerClosingLine(3)) << Described(ended);
    EXPECT_EQ(told.count(refusal), 1) << Described(ended);
    EXPECT_FALSE(told.contains("cancel", Qt::CaseInsensitive)) << Described(ended);
    EXPECT_TRUE(QString::fromUtf8(ReadFile(ended.mainLog))
                    .contains("Signal 2 received as the run ended refused (code 3): the refusal stands."))
        << Described(ended);
    EXPECT_EQ(Installed(), QStringList());
}

// The back end has a session of its own: the stop signals of a terminal's
// job control (SIGTSTP, SIGTTIN, SIGTTOU) do not reach a process group
// without a parent in its session, so it cannot be left stopped by them and
// the run goes on to its end. (In the installer's session it would stop,
// and the install would wait for ever.)
TEST_F(SilentSignals, TheBackEndIsNotStoppedByTheStopSignalsOfATerminal)
{
    QString logs;
    qint64 backEnd = 0;
    const std::unique_ptr<QProcess> installer =
        StartHeld(InstallArguments(), {installDir + "/bin/", "echo studio", {}}, logs, backEnd);
    ASSERT_TRUE(installer);
    EXPECT_EQ(::getsid(static_cast<pid_t>(backEnd)), static_cast<pid_t>(backEnd)) << "a session of its own";
    EXPECT_NE(::getsid(static_cast<pid_t>(backEnd)), ::getsid(static_cast<pid_t>(installer->processId())));
    // The shim's stop is logged as what the run waits for.
    EXPECT_TRUE(WaitUntil([&] {
        return InstallerLogTexts({logs}).join('\n').contains(
            QString("The back end (process %1) is stopped by SIGSTOP").arg(backEnd));
    }));
    ASSERT_EQ(::kill(static_cast<pid_t>(backEnd), SIGCONT), 0);
    for (const int stop : {SIGTSTP, SIGTTIN, SIGTTOU}) {
        ASSERT_EQ(::kill(static_cast<pid_t>(backEnd), stop), 0);
    }

    const TestRunResult run = FinishRun(*installer, 120000);
    const std::string told = run.standardOutput.toStdString() + run.standardError.toStdString();
    EXPECT_FALSE(run.crashed) << told;
    EXPECT_EQ(run.exitCode, 0) << told;
    EXPECT_EQ(Installed(), InstalledNames({coreId, docsId, pluginsId}));
    ASSERT_TRUE(AwaitSelfRemovals({logs}));
}

// None of the installer's logs is open in the back end, which would keep
// them writable by it and by every program it starts.
TEST_F(SilentSignals, TheBackEndHoldsNoneOfTheInstallersLogs)
{
    QString logs;
    qint64 backEnd = 0;
    const std::unique_ptr<QProcess> installer =
        StartHeld(InstallArguments(), {installDir + "/bin/", "echo studio", {}}, logs, backEnd);
    ASSERT_TRUE(installer);

    QStringList inherited;
    const auto openFiles = [](qint64 pid) {
        QStringList files;
        for (QDirIterator it(QString("/proc/%1/fd").arg(pid), QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot); it.hasNext();) {
            it.next();
            const QString target = it.fileInfo().symLinkTarget();
            if (target.startsWith('/') && !target.startsWith("/dev/") && !target.startsWith("/proc/")) {
                files << target;
            }
        }
        return files;
    };
    // The back end opens the database and logs of its own; the installer's
    // logs it never opens itself.
    const QStringList installerFiles = openFiles(installer->processId());
    const QStringList installerLogs = installerFiles.filter(QRegularExpression("\\.log$"));
    for (const QString& file : openFiles(backEnd)) {
        if (installerLogs.contains(file)) {
            inherited << file;
        }
    }
    ::kill(static_cast<pid_t>(backEnd), SIGCONT);
    const TestRunResult run = FinishRun(*installer, 120000);
    EXPECT_EQ(run.exitCode, 0) << run.standardOutput.toStdString() << run.standardError.toStdString();
    EXPECT_FALSE(installerLogs.isEmpty()) << "the installer writes its log meanwhile";
    EXPECT_EQ(inherited, QStringList()) << "open in the back end as in the installer";
    ASSERT_TRUE(AwaitSelfRemovals({logs}));
}

// The plug-ins' archive is no archive (its checksum matches): the back end
// fails on it after the core was installed, and the core is rolled back.
TestPackageDescription WithBrokenPlugins(const QString& serverUrl)
{
    TestPackageDescription description = Description(serverUrl);
    for (TestUnifiedPackage& unit : description.packages) {
        if (unit.id == pluginsId) {
            unit.payloads = {TestPayload::Plain("plugins.cup", "this is not an archive\n")};
        }
    }
    return description;
}

class SilentSignalsOnAFailure : public SilentSignals {
protected:
    SilentSignalsOnAFailure() : SilentSignals(WithBrokenPlugins(server.Url(""))) {}
};

// Ctrl-C while a failure is being rolled back waits for the rollback, and
// the run ends as the failure it is: code 1 and its reasons on standard
// error, not a cancel.
TEST_F(SilentSignalsOnAFailure, CtrlCDuringTheRollbackOfAFailureEndsWithTheFailure)
{
    // Held in the back-end run that removes the core again: its first
    // deletion there after it announced the removal.
    QString logs;
    qint64 backEnd = 0;
    const std::unique_ptr<QProcess> installer =
        StartHeld(InstallArguments(), {installDir + "/bin/", {}, "Run remove sequence"}, logs, backEnd);
    ASSERT_TRUE(installer);
    ASSERT_TRUE(CtrlC(*installer, logs)) << "the installer took no note of the signal";
    ASSERT_EQ(::kill(static_cast<pid_t>(backEnd), SIGCONT), 0);

    const TestRunResult run = FinishRun(*installer, 120000);
    const std::string told = run.standardOutput.toStdString() + run.standardError.toStdString();
    EXPECT_EQ(run.exitCode, 1) << told;
    EXPECT_FALSE(WithoutLogFileLine(run.standardError).trimmed().isEmpty()) << "the failure's reasons: " << told;
    EXPECT_FALSE(run.standardOutput.contains("The run was cancelled")) << told;
    EXPECT_TRUE(InstallerLogTexts({logs}).join('\n').contains(InstallerClosingLine(1)));
    EXPECT_TRUE(RunningBackEnds(package).isEmpty());
    EXPECT_EQ(Installed(), QStringList()) << "the rollback went to its end";
    EXPECT_EQ(Registered(), QStringList());
    ASSERT_TRUE(AwaitSelfRemovals({logs}));
}

// A script of the core's reads from the terminal at its installation. On a
// terminal (script(1) gives the run one) the back end has none: the read
// fails at once, where a back end in the terminal's session would be
// stopped by it and the install would hang.
TestPackageDescription WithTerminalReader(const QString& serverUrl, const QString& marker)
{
    const QByteArray body = "if read answer < /dev/tty; then echo read > '" + marker.toUtf8() +
                            "'; else echo 'no terminal' > '" + marker.toUtf8() + "'; fi\nexit 0\n";
    TestPackageDescription description = Description(serverUrl);
    for (TestUnifiedPackage& unit : description.packages) {
        if (unit.id == coreId) {
            unit.payloads.append(TestPayload::Script("ask.sh", body));
            TestCustomAction action;
            action.id = "ask";
            action.executionType = "post-install";
            action.fileName = "[Payload]/ask.sh";
            unit.customActions = {action};
        }
    }
    return description;
}

TEST(SilentSignalsTerminal, AProgramOfTheBackEndThatReadsTheTerminalFailsInsteadOfStopping)
{
    const QString script = QStandardPaths::findExecutable("script");
    if (script.isEmpty()) {
        GTEST_SKIP() << "no script(1) to give the run a terminal";
    }
    HttpTestServer server;
    const QString marker = QDir::temp().filePath(QString("zolva-asked-%1").arg(::getpid()));
    QFile::remove(marker);
    TestPackage package(WithTerminalReader(server.Url(""), marker));
    ServePackageFolder(server, package);
    SilentInstallerRuns runs(package);
    const QString installDir = QDir(package.Root()).filePath("install");
    QString command = "exec";
    for (const QString& word : QStringList{package.InstallerProgram(), "--silent"} +
                                   runs.ActionArguments("install", productId, productVersion, installDir) +
                                   QStringList{"--log-dir", QDir(package.Root()).filePath("terminal-logs")}) {
        command += " '" + QString(word).replace("'", "'\\''") + "'";
    }
    QProcess process;
    process.setProcessEnvironment(runs.Environment());
    process.setWorkingDirectory(package.Root());
    process.start(script, {"-qfec", command, "/dev/null"});
    const TestRunResult run = FinishRun(process, 120000);
    const std::string told = run.standardOutput.toStdString() + run.standardError.toStdString();
    EXPECT_FALSE(run.crashed) << "the run ended by itself: " << told;
    EXPECT_EQ(run.exitCode, 0) << told;
    QFile asked(marker);
    ASSERT_TRUE(asked.open(QIODevice::ReadOnly)) << "the script ran: " << told;
    EXPECT_EQ(asked.readAll(), "no terminal\n");
    asked.remove();
    EXPECT_TRUE(RunningBackEnds(package).isEmpty());
    AwaitSelfRemovals({QDir(package.Root()).filePath("terminal-logs")});
}

} // namespace
} // namespace silent_signals_test
} // namespace ZolvaInstaller::Testing
