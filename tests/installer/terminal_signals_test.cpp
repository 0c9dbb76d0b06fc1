// What a user's terminal does to a silent install while its back end works
// (the fault library holds the back end at its first write of the core's
// files, so that the terminal acts then): the terminal window is closed, or
// the installer is stopped (Ctrl-Z) while a second installer is started and
// then goes on (fg). Whatever stops the run, the next run finds the machine
// as before or the run finishes its job.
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
    // first write of a file of the core. The stopped back end's id, or 0
    // (with the failure recorded) when it never got there.
    qint64 StartHeldAtTheCore(PseudoTerminal& terminal, std::unique_ptr<QProcess>& installer, QString& logs)
    {
        QProcessEnvironment environment = runs.Environment();
        environment.insert("LD_PRELOAD", environment.value("LD_PRELOAD") + ":" + ZOLVA_FAULT_SHIM_LIBRARY);
        environment.insert("ZOLVA_FAULT_KILL_AT", "1");
        environment.insert("ZOLVA_FAULT_PATH", installDir + "/bin/");
        environment.insert("ZOLVA_FAULT_TEXT", "echo studio");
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
            ADD_FAILURE() << "the back end never reached the core's files: " << terminal.Shown().toStdString();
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
    const qint64 backEnd = StartHeldAtTheCore(terminal, installer, logs);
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
    const qint64 backEnd = StartHeldAtTheCore(terminal, installer, logs);
    ASSERT_NE(backEnd, 0);

    // Ctrl-Z stops the installer; its back end, in a session of its own,
    // goes on.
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

} // namespace
} // namespace terminal_signals_test
} // namespace ZolvaInstaller::Testing
