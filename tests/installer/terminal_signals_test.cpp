// What a user's terminal and a service manager do to a silent install while
// its back end works (the fault library holds the back end at a chosen write
// of the installation folder, so that they act then): the terminal window
// is closed; the installer is stopped (Ctrl-Z) while a second installer is
// started, and then goes on (fg); every process of the run gets SIGTERM.
// Whatever stops the run, the next run finds the machine as before or the
// run finishes its job.
#include "tests/installer/installer_runs.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/process_state.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

#include <signal.h>

namespace ZolvaInstaller::Testing {
namespace terminal_signals_test {
namespace {

using namespace OfflineProduct;

class TerminalSignals : public ::testing::Test {
protected:
    TerminalSignals() { ServePackageFolder(server, package); }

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

    // Starts the install on `terminal`; its back end stops itself at its
    // first write below `below` of the installation folder whose data holds
    // `text` (by default the core's first file). The stopped back end's id,
    // or 0 (with the failure recorded) when it never got there.
    qint64 StartHeldAtAWrite(PseudoTerminal& terminal, std::unique_ptr<QProcess>& installer, QString& logs,
                             const QString& below = "/bin/", const QString& text = "echo studio")
    {
        QProcessEnvironment environment = runs.Environment();
        environment.insert("LD_PRELOAD", environment.value("LD_PRELOAD") + ":" + ZOLVA_FAULT_SHIM_LIBRARY);
        environment.insert("ZOLVA_FAULT_KILL_AT", "1");
        environment.insert("ZOLVA_FAULT_PATH", installDir + below);
        environment.insert("ZOLVA_FAULT_TEXT", text);
        environment.insert("ZOLVA_FAULT_STOP", "1");
        runs.RunOnTerminal(terminal);
        installer = runs.Start(InstallArguments(), environment, logs);
        if (!installer->waitForStarted()) {
            ADD_FAILURE() << "the installer did not start";
            return 0;
        }
        qint64 backEnd = 0;
        WaitUntil(
            [&] {
                terminal.Read(0);
                for (const qint64 pid : RunningBackEnds(package)) {
                    if (IsStopped(pid)) {
                        backEnd = pid;
                    }
                }
                return backEnd != 0 || installer->state() == QProcess::NotRunning;
            },
            120000);
        if (backEnd == 0) {
            ADD_FAILURE() << "the back end never reached the write: " << terminal.Shown().toStdString();
        }
        return backEnd;
    }

    HttpTestServer server;
    TestPackage package{Description(server.Url(""))};
    SilentInstallerRuns runs{package};
    QString installDir = QDir(package.Root()).filePath("install");
};

TEST_F(TerminalSignals, ClosingTheTerminalWhileTheBackEndExtractsRollsBackAndTheSameInstallThenSucceeds)
{
    PseudoTerminal terminal;
    std::unique_ptr<QProcess> installer;
    QString logs;
    const qint64 backEnd = StartHeldAtAWrite(terminal, installer, logs);
    ASSERT_NE(backEnd, 0);

    terminal.Close();
    const bool noted =
        WaitUntil([&] { return InstallerLogTexts({logs}).join('\n').contains("Signal 1 received"); }, 60000);
    ASSERT_EQ(::kill(pid_t(backEnd), SIGCONT), 0);
    ASSERT_TRUE(noted) << "the installer took no note of the hang-up";

    const TestRunResult ended = FinishRun(*installer, 120000);
    const QString log = InstallerLogTexts({logs}).join('\n');
    EXPECT_FALSE(ended.crashed);
    EXPECT_EQ(ended.exitCode, 2) << log.right(4000).toStdString();
    EXPECT_TRUE(log.contains(InstallerClosingLine(2)));
    // What the run said after the terminal had gone is in its log.
    EXPECT_TRUE(log.contains("Rolling back changes...")) << log.right(4000).toStdString();
    EXPECT_TRUE(RunningBackEnds(package).isEmpty()) << "no back-end run is left behind";
    EXPECT_EQ(Installed(), QStringList());
    EXPECT_EQ(Registered(), QStringList());
    ASSERT_TRUE(AwaitSelfRemovals({logs}));

    SilentInstallerRuns plain(package);
    const SilentRunResult again = plain.Run(InstallArguments());
    ASSERT_EQ(again.exitCode, 0) << Described(again);
    EXPECT_EQ(Installed(), InstalledNames({coreId, docsId, pluginsId}));
}

TEST_F(TerminalSignals, AStoppedInstallerGoesOnOnceContinuedAndASecondOneMeanwhileSaysWhatHoldsIt)
{
    PseudoTerminal terminal;
    std::unique_ptr<QProcess> installer;
    QString logs;
    const qint64 backEnd = StartHeldAtAWrite(terminal, installer, logs);
    ASSERT_NE(backEnd, 0);

    // Ctrl-Z stops the installer (the terminal's SIGTSTP does not stop the
    // group of a session leader, which has no shell above it: SIGSTOP does
    // the same); its back end, in a session of its own, goes on.
    ASSERT_EQ(::kill(pid_t(installer->processId()), SIGSTOP), 0);
    ASSERT_TRUE(WaitUntilStopped(*installer));
    ASSERT_EQ(::kill(pid_t(backEnd), SIGCONT), 0);

    // Waiting for the first to finish is no use while it is stopped: the
    // second says so, and how to let the first go on.
    SilentInstallerRuns second(package);
    const SilentRunResult refused = second.Run(InstallArguments());
    EXPECT_EQ(refused.exitCode, 1) << Described(refused);
    EXPECT_TRUE(refused.standardError.contains(
        QString("The installer that runs as process %1 is stopped (by Ctrl-Z in its terminal, or SIGSTOP) and keeps "
                "the installation locked until it goes on: continue it (fg in its terminal, or kill -CONT %1), and "
                "try again once it has finished.")
            .arg(installer->processId())))
        << Described(refused);
    EXPECT_TRUE(IsStopped(installer->processId())) << "the second run changed nothing of the first";

    // fg: the first goes on to its end.
    ASSERT_EQ(::kill(pid_t(installer->processId()), SIGCONT), 0);
    const TestRunResult ended = FinishRun(*installer, 120000);
    terminal.ReadUntilClosed(5000);
    EXPECT_EQ(ended.exitCode, 0) << terminal.Shown().toStdString();
    EXPECT_TRUE(terminal.ShownText().contains("The installation completed successfully."))
        << terminal.Shown().toStdString();
    EXPECT_EQ(Installed(), InstalledNames({coreId, docsId, pluginsId}));
    EXPECT_EQ(Registered(), QStringList({productId, coreId, docsId, pluginsId}));
    ASSERT_TRUE(AwaitSelfRemovals({logs}));
}

// A service manager stops a unit by sending SIGTERM to every process of it
// at once, then SIGCONT: the back end gets it too, in the middle of the
// docs' extraction after the core was installed. The run ends cancelled,
// the core is rolled back and what the killed back end wrote goes too; the
// log says how the back end ended, and the same install then completes.
TEST_F(TerminalSignals, SigtermToEveryProcessOfTheRunLeavesNothingInstalledAndTheSameInstallThenSucceeds)
{
    PseudoTerminal terminal;
    std::unique_ptr<QProcess> installer;
    QString logs;
    const qint64 backEnd = StartHeldAtAWrite(terminal, installer, logs, "/share/doc/studio/", "<html>");
    ASSERT_NE(backEnd, 0);
    ASSERT_TRUE(Installed().contains("share/doc/studio/guide.txt")) << Installed().join(", ").toStdString();

    for (const qint64 pid : {installer->processId(), backEnd}) {
        ASSERT_EQ(::kill(pid_t(pid), SIGTERM), 0);
    }
    for (const qint64 pid : {installer->processId(), backEnd}) {
        ASSERT_EQ(::kill(pid_t(pid), SIGCONT), 0);
    }
    const TestRunResult ended = FinishRun(*installer, 120000);
    terminal.ReadUntilClosed(5000);
    const QString log = InstallerLogTexts({logs}).join('\n');
    EXPECT_FALSE(ended.crashed);
    EXPECT_EQ(ended.exitCode, 2) << terminal.Shown().toStdString();
    EXPECT_TRUE(log.contains(InstallerClosingLine(2)));
    EXPECT_TRUE(terminal.ShownText().contains("The run was cancelled; nothing of it remains installed."))
        << terminal.Shown().toStdString();
    // The cancel's line promised the step in progress would be finished
    // first: the user reads that it was not, between that line and the end.
    const QString shown = terminal.ShownText();
    const qsizetype promised = shown.indexOf("Cancelling: the step in progress is finished first");
    const qsizetype told = shown.indexOf(QString("The back end (process %1) was ended by signal 15 (Terminated) "
                                                 "from outside the installer: the step in progress was not "
                                                 "finished.")
                                             .arg(backEnd));
    EXPECT_NE(promised, -1) << shown.toStdString();
    EXPECT_GT(told, promised) << shown.toStdString();
    EXPECT_GT(shown.indexOf("The run was cancelled;"), told) << shown.toStdString();
    EXPECT_TRUE(log.contains(QString("The back end (process %1) was ended by signal 15").arg(backEnd)))
        << log.right(4000).toStdString();
    EXPECT_TRUE(RunningBackEnds(package).isEmpty()) << "no back-end run is left behind";
    EXPECT_EQ(Installed(), QStringList());
    EXPECT_EQ(Registered(), QStringList());
    ASSERT_TRUE(AwaitSelfRemovals({logs}));

    SilentInstallerRuns plain(package);
    const SilentRunResult again = plain.Run(InstallArguments());
    ASSERT_EQ(again.exitCode, 0) << Described(again);
    EXPECT_EQ(Installed(), InstalledNames({coreId, docsId, pluginsId}));
    EXPECT_EQ(Registered(), QStringList({productId, coreId, docsId, pluginsId}));
}

} // namespace
} // namespace terminal_signals_test
} // namespace ZolvaInstaller::Testing
