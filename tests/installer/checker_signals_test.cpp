// A component's prerequisite checker that stops itself or is waited for when
// the user presses Ctrl-C. A first Ctrl-C cancels the run at once: the
// checker and whatever it started (a child in its group, a daemon after a
// double fork with its environment cleared) are ended before the installer
// ends, and the console says so. A checker that stops itself with a
// terminal's stop signal is continued (it has no terminal); one stopped by
// SIGSTOP is logged and goes on once it is continued. A checker has no
// terminal: the installer's is the user's.
#include "tests/installer/checker_processes.h"
#include "tests/installer/installer_runs.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/wait_until.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <signal.h>

namespace ZolvaInstaller::Testing {
namespace checker_signals_test {
namespace {

using namespace OfflineProduct;

QStringList Installed(const QString& installDir)
{
    return FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)"));
}

TEST(FirstSignalDuringChecker, TheCheckerAndWhatItStartedEndAtOnceAndTheRunIsCancelled)
{
    TempTree outside;
    const QString ids = outside.Join("ids");
    const QByteArray body = CheckerStartingAChildAndADaemon(ids);
    HttpTestServer server;
    TestPackage package(WithCoreChecker(server.Url(""), body));
    ServePackageFolder(server, package);
    SilentInstallerRuns runs(package);
    runs.RunInOwnProcessGroup();
    const QString installDir = QDir(package.Root()).filePath("install");
    const QStringList install = runs.ActionArguments("install", productId, productVersion, installDir);

    QString logs;
    const std::unique_ptr<QProcess> installer = runs.Start(install, logs);
    ASSERT_TRUE(installer->waitForStarted());
    ASSERT_TRUE(
        WaitUntil([&] { return QFileInfo::exists(ids) || installer->state() == QProcess::NotRunning; }, 120000));
    const QList<qint64> started = CheckerProcessIds(ids);
    const auto endLeftovers = qScopeGuard([&] {
        for (const qint64 pid : started) {
            if (pid > 0 && ProcessIsRunning(pid)) {
                ::kill(pid_t(pid), SIGKILL);
            }
        }
    });
    ASSERT_EQ(started.size(), 3) << ReadFile(ids).toStdString();
    for (const qint64 pid : started) {
        ASSERT_TRUE(ProcessIsRunning(pid)) << pid;
    }

    // Ctrl-C on a terminal reaches the installer's group; the checker runs
    // in a group of its own.
    ASSERT_EQ(::kill(-pid_t(installer->processId()), SIGINT), 0);
    // Far less than the checker's time limit (ten minutes), which the run
    // waited for before.
    const TestRunResult ended = FinishRun(*installer, 60000);
    ASSERT_FALSE(ended.crashed) << "the first signal must not have to be followed by a second: "
                                << ended.standardOutput.toStdString();
    EXPECT_EQ(ended.exitCode, 2) << ended.standardOutput.toStdString() << ended.standardError.toStdString();

    const char* names[] = {"the checker", "its child", "its daemon"};
    for (int i = 0; i < started.size(); ++i) {
        EXPECT_FALSE(ProcessIsRunning(started[i])) << "left running: " << names[i];
    }
    const QString console = ended.standardOutput + ended.standardError;
    EXPECT_TRUE(console.contains(
        QRegularExpression(QString("The program '[^']*check\\.sh' \\(process %1\\), which the run was waiting for, "
                                   "was ended with what it had started\\.")
                               .arg(started[0]))))
        << console.toStdString();
    const QString log = InstallerLogTexts({logs}).join('\n');
    EXPECT_TRUE(log.contains(QRegularExpression("Ended 2 processes that '[^']*check\\.sh' left running")))
        << "the log counts what the checker left";
    EXPECT_TRUE(Installed(installDir).isEmpty()) << Installed(installDir).join(", ").toStdString();

    const SilentRunResult again = runs.Run(install);
    EXPECT_EQ(again.exitCode, 0) << Described(again);
    EXPECT_EQ(Installed(installDir), InstalledNames({coreId, docsId, pluginsId}));
}

// A checker that stops itself with a terminal's stop signal held the run
// for its whole time limit (ten minutes): nobody continued it. It has no
// terminal now, and such a stop does not hold it.
TEST(StoppedChecker, ATerminalsStopDoesNotHoldTheRun)
{
    for (const char* stop : {"TSTP", "TTIN", "TTOU"}) {
        SCOPED_TRACE(stop);
        TempTree outside;
        const QString went = outside.Join("went-on");
        const QByteArray body = QString("kill -%1 $$\ntouch '%2'\nexit 0\n").arg(stop, went).toUtf8();
        HttpTestServer server;
        TestPackage package(WithCoreChecker(server.Url(""), body));
        ServePackageFolder(server, package);
        SilentInstallerRuns runs(package);
        const QString installDir = QDir(package.Root()).filePath("install");

        QString logs;
        const std::unique_ptr<QProcess> installer =
            runs.Start(runs.ActionArguments("install", productId, productVersion, installDir), logs);
        const TestRunResult ended = FinishRun(*installer, 120000);

        EXPECT_EQ(ended.exitCode, 0) << ended.standardOutput.toStdString() << ended.standardError.toStdString();
        EXPECT_TRUE(QFileInfo::exists(went)) << "the checker went on after its stop";
        EXPECT_EQ(Installed(installDir), InstalledNames({coreId, docsId, pluginsId}));
    }
}

TEST(StoppedChecker, AStopBySigstopIsLoggedAndTheCheckerGoesOnOnceContinued)
{
    TempTree outside;
    const QString pidFile = outside.Join("checker");
    const QByteArray body = QString("echo $$ > '%1.part'\nmv '%1.part' '%1'\nkill -STOP $$\nexit 0\n")
                                .arg(pidFile)
                                .toUtf8();
    HttpTestServer server;
    TestPackage package(WithCoreChecker(server.Url(""), body));
    ServePackageFolder(server, package);
    SilentInstallerRuns runs(package);
    const QString installDir = QDir(package.Root()).filePath("install");

    QString logs;
    const std::unique_ptr<QProcess> installer =
        runs.Start(runs.ActionArguments("install", productId, productVersion, installDir), logs);
    ASSERT_TRUE(installer->waitForStarted());
    const QRegularExpression stopLine(
        "The program '[^']*check\\.sh' \\(process (\\d+)\\) is stopped by SIGSTOP; the run waits until it is continued");
    QRegularExpressionMatch told;
    ASSERT_TRUE(WaitUntil(
        [&] {
            told = stopLine.match(InstallerLogTexts({logs}).join('\n'));
            return told.hasMatch() || installer->state() == QProcess::NotRunning;
        },
        120000));
    ASSERT_TRUE(told.hasMatch()) << "the log tells of the stop";
    const qint64 checker = ReadFile(pidFile).trimmed().toLongLong();
    EXPECT_EQ(told.captured(1).toLongLong(), checker);
    const auto endLeftover = qScopeGuard([&] {
        if (checker > 0 && ProcessIsRunning(checker)) {
            ::kill(pid_t(checker), SIGKILL);
        }
    });
    ASSERT_EQ(::kill(pid_t(checker), SIGCONT), 0);

    const TestRunResult ended = FinishRun(*installer, 120000);
    EXPECT_EQ(ended.exitCode, 0) << ended.standardOutput.toStdString() << ended.standardError.toStdString();
    EXPECT_EQ(InstallerLogTexts({logs}).join('\n').count(stopLine), 1) << "said once for the stop";
    EXPECT_EQ(Installed(installDir), InstalledNames({coreId, docsId, pluginsId}));
}

// The installer's terminal is the user's: a checker that writes to it or
// reads from it (/dev/tty) finds none, instead of writing over the
// installer's lines or being stopped by the terminal again and again.
TEST(CheckerOnTheUsersTerminal, FindsNoTerminalAndTheInstallCompletes)
{
    const QByteArray body = "echo 'the checker wrote on the terminal' > /dev/tty\n"
                            "read answer < /dev/tty\n"
                            "exit 0\n";
    HttpTestServer server;
    TestPackage package(WithCoreChecker(server.Url(""), body));
    ServePackageFolder(server, package);
    SilentInstallerRuns runs(package);
    PseudoTerminal terminal;
    runs.RunOnTerminal(terminal);
    const QString installDir = QDir(package.Root()).filePath("install");

    QString logs;
    const std::unique_ptr<QProcess> installer =
        runs.Start(runs.ActionArguments("install", productId, productVersion, installDir), logs);
    ASSERT_TRUE(installer->waitForStarted());
    // The checker's limit is ten minutes.
    const QDeadlineTimer deadline(120000);
    while (installer->state() != QProcess::NotRunning && !deadline.hasExpired()) {
        terminal.Read(20);
        installer->waitForFinished(20);
    }
    const bool ended = installer->state() == QProcess::NotRunning;
    if (!ended) {
        installer->kill();
        installer->waitForFinished();
    }
    terminal.ReadUntilClosed(5000);
    const std::string shown = terminal.Shown().toStdString();
    ASSERT_TRUE(ended) << "the run waited for the checker; the terminal showed:\n" << shown;
    EXPECT_EQ(installer->exitCode(), 0) << shown;
    EXPECT_FALSE(terminal.ShownText().contains("the checker wrote on the terminal")) << shown;
    EXPECT_FALSE(InstallerLogTexts({logs}).join('\n').contains("was stopped by SIGTTIN"));
    EXPECT_EQ(Installed(installDir), InstalledNames({coreId, docsId, pluginsId}));
}

}  // namespace
}  // namespace checker_signals_test
}  // namespace ZolvaInstaller::Testing
