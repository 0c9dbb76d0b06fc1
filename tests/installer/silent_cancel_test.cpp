// Ctrl-C in the terminal of a silent install, through the installer program
// with the real back end: the back-end run in progress is left to end, what
// the run installed is rolled back, the run ends with the Cancel code and
// its closing line, and nothing of it is left running or installed; the same
// install then succeeds. A removal cut short by Ctrl-C says what it left.
#include "tests/installer/installer_runs.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/process_state.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <signal.h>

namespace ZolvaInstaller::Testing {
namespace silent_cancel_test {
namespace {

using namespace OfflineProduct;

class SilentCancel : public ::testing::Test {
protected:
    SilentCancel() { ServePackageFolder(server, package); }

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

    // Starts the installer with `arguments` in a process group of its own.
    // The back end stops itself at its first change of a file of the core
    // (a write whose data holds `text`, when one is given; a deletion too
    // without). Then Ctrl-C comes: the whole group gets SIGINT, and once
    // the installer has taken note of it the back end goes on. Returns the
    // installer still running, or null (with the failure recorded) when a
    // stage was never reached.
    std::unique_ptr<QProcess> StartAndCtrlCAtTheCore(const QStringList& arguments, const QString& text, QString& logs)
    {
        QMap<QString, QString> stopAt{{"ZOLVA_FAULT_PATH", installDir + "/bin/"}};
        if (!text.isEmpty()) {
            stopAt.insert("ZOLVA_FAULT_TEXT", text);
        }
        return StartAndCtrlCWhereTheBackEndStops(arguments, stopAt, logs);
    }

    // The same, with the back end stopping itself at the first change that
    // the fault settings `stopAt` choose.
    std::unique_ptr<QProcess> StartAndCtrlCWhereTheBackEndStops(const QStringList& arguments,
                                                               const QMap<QString, QString>& stopAt, QString& logs)
    {
        QProcessEnvironment environment = runs.Environment();
        environment.insert("LD_PRELOAD", environment.value("LD_PRELOAD") + ":" + ZOLVA_FAULT_SHIM_LIBRARY);
        environment.insert("ZOLVA_FAULT_KILL_AT", "1");
        for (auto setting = stopAt.cbegin(); setting != stopAt.cend(); ++setting) {
            environment.insert(setting.key(), setting.value());
        }
        environment.insert("ZOLVA_FAULT_STOP", "1");
        runs.RunInOwnProcessGroup();
        std::unique_ptr<QProcess> installer = runs.Start(arguments, environment, logs);
        if (!installer->waitForStarted()) {
            ADD_FAILURE() << "the installer did not start";
            return nullptr;
        }
        qint64 backEnd = 0;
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
            ADD_FAILURE() << "the back end never reached the core's files";
            return nullptr;
        }
        // Ctrl-C: the terminal signals its whole foreground group.
        if (::kill(-static_cast<pid_t>(installer->processId()), SIGINT) != 0 ||
            !WaitUntil([&] { return InstallerLogTexts({logs}).join('\n').contains("Signal 2 received"); })) {
            ADD_FAILURE() << "the installer took no note of the signal";
            ::kill(static_cast<pid_t>(backEnd), SIGCONT);
            return nullptr;
        }
        if (::kill(static_cast<pid_t>(backEnd), SIGCONT) != 0) {
            ADD_FAILURE() << "the back end could not be continued";
            return nullptr;
        }
        return installer;
    }

    HttpTestServer server;
    TestPackage package{Description(server.Url(""))};
    SilentInstallerRuns runs{package};
    QString installDir = QDir(package.Root()).filePath("install");
};

TEST_F(SilentCancel, CtrlCDuringTheFirstExtractionRollsBackAndTheSameInstallThenSucceeds)
{
    // The back end stops itself as it writes the first file of the core
    // into the installation folder, so the signal comes while it extracts.
    QString logs;
    const std::unique_ptr<QProcess> installer = StartAndCtrlCAtTheCore(InstallArguments(), "echo studio", logs);
    ASSERT_TRUE(installer);

    const TestRunResult cancelled = FinishRun(*installer, 120000);
    EXPECT_EQ(cancelled.exitCode, 2) << cancelled.standardOutput.toStdString() << cancelled.standardError.toStdString();
    EXPECT_TRUE(cancelled.standardOutput.contains("The run was cancelled")) << cancelled.standardOutput.toStdString();
    EXPECT_TRUE(cancelled.standardOutput.contains("Rolling back changes...")) << cancelled.standardOutput.toStdString();
    const QStringList texts = InstallerLogTexts({logs});
    EXPECT_TRUE(texts.join('\n').contains(InstallerClosingLine(2)));
    // The interrupted back-end run was waited for and ended as it should,
    // before its work was undone.
    const QStringList backEndLogs = BackEndLogFiles(logs).filter(QRegularExpression("/stk\\.[^/]*$"));
    ASSERT_GE(backEndLogs.size(), 2) << "an install run and the run that undid it";
    for (const QString& log : backEndLogs) {
        EXPECT_EQ(LastLoggedText(log), "<Stowkeeper> >>> THE STOWKEEPER FINISHED WITH CODE 0 <<<") << log.toStdString();
    }
    EXPECT_TRUE(RunningBackEnds(package).isEmpty()) << "no back-end run is left behind";
    EXPECT_EQ(Installed(), QStringList());
    EXPECT_EQ(Registered(), QStringList());
    // The folder the run made for the installation goes with it.
    EXPECT_FALSE(IsPresent(installDir)) << FilesBelow(installDir).join(", ").toStdString();
    EXPECT_FALSE(texts.join('\n').contains("<SelfRemove> Started installer")) << "a cancelled run keeps its installer";
    ASSERT_TRUE(AwaitSelfRemovals({logs}));

    const SilentRunResult again = runs.Run(InstallArguments());
    ASSERT_EQ(again.exitCode, 0) << again.standardOutput.toStdString() << again.standardError.toStdString();
    EXPECT_EQ(Installed(), InstalledNames({coreId, docsId, pluginsId}));
    EXPECT_EQ(Registered(), QStringList({productId, coreId, docsId, pluginsId}));
}

// A removal cannot be undone: Ctrl-C while it removes the core lets that
// back-end run end and stops there. The user is told so (not that nothing
// of the run remains), the installer stays for the next removal, and that
// removal finishes the product.
TEST_F(SilentCancel, CtrlCDuringARemovalStopsItAndTheNextRemovalFinishesIt)
{
    const SilentRunResult install = runs.Run(InstallArguments());
    ASSERT_EQ(install.exitCode, 0) << install.standardOutput.toStdString() << install.standardError.toStdString();
    ASSERT_TRUE(AwaitSelfRemovals({install.logFolder}));

    // The back end stops itself as it deletes the first file of the core.
    const QStringList removeArguments = runs.ActionArguments("remove", productId, productVersion);
    QString logs;
    const std::unique_ptr<QProcess> installer = StartAndCtrlCAtTheCore(removeArguments, QString(), logs);
    ASSERT_TRUE(installer);

    const TestRunResult cancelled = FinishRun(*installer, 120000);
    const std::string told = cancelled.standardOutput.toStdString() + cancelled.standardError.toStdString();
    EXPECT_EQ(cancelled.exitCode, 2) << told;
    EXPECT_TRUE(cancelled.standardOutput.contains("then the removal stops; what it removed already stays removed"))
        << told;
    EXPECT_TRUE(cancelled.standardOutput.contains("The removal was cancelled: what it removed stays removed")) << told;
    EXPECT_FALSE(cancelled.standardOutput.contains("nothing of it remains installed")) << told;
    // Nothing is put back, and the progress does not say it would be.
    EXPECT_FALSE(cancelled.standardOutput.contains("Rolling back")) << told;
    EXPECT_TRUE(cancelled.standardOutput.contains("Stopping. What is already done is kept...")) << told;
    EXPECT_TRUE(InstallerLogTexts({logs}).join('\n').contains(InstallerClosingLine(2)));
    EXPECT_TRUE(RunningBackEnds(package).isEmpty()) << "no back-end run is left behind";
    EXPECT_TRUE(Registered().contains(productId)) << "the product stays registered until its removal ends";
    EXPECT_TRUE(QFileInfo::exists(package.InstallerProgram())) << "the installer stays for the next removal";
    ASSERT_TRUE(AwaitSelfRemovals({logs}));

    // The listing calls installed what is registered: the components the run
    // removed are no longer, those it did not reach still are.
    const TestRunResult listed =
        RunWithLogs(package, {"--list-components", "--product-id", productId}, runs.Environment());
    ASSERT_EQ(listed.exitCode, 0) << listed.standardOutput.toStdString() << listed.standardError.toStdString();
    const QStringList registered = Registered();
    for (const QString& component : {coreId, docsId, pluginsId}) {
        const QRegularExpression row("(^|\\s)" + QRegularExpression::escape(component) + "\\s+\\S+\\s+(true|false)\\b",
                                     QRegularExpression::MultilineOption);
        QStringList states;
        for (auto match = row.globalMatch(listed.standardOutput); match.hasNext();) {
            states << match.next().captured(2);
        }
        states.removeDuplicates();
        EXPECT_EQ(states, QStringList{registered.contains(component) ? "true" : "false"})
            << component.toStdString() << "\n" << listed.standardOutput.toStdString();
    }
    EXPECT_NE(registered.contains(coreId), registered.contains(docsId)) << "the run stopped between them";

    const SilentRunResult again = runs.Run(removeArguments);
    ASSERT_EQ(again.exitCode, 0) << again.standardOutput.toStdString() << again.standardError.toStdString();
    EXPECT_EQ(Installed(), QStringList());
    EXPECT_EQ(Registered(), QStringList());
}

// Ctrl-C in the removal's last back-end run, the product's, after it
// unregistered the product: that run ends its work, and what is left of the
// removal (the back end's session clean-up, the installer's copy of the
// package, the downloads, the self-removal) undoes nothing that could be
// spared. The removal ends as an uninterrupted one instead of leaving the
// installer behind for a rerun that finds nothing to remove.
TEST_F(SilentCancel, CtrlCAfterTheLastRemovalRunsChangeEndsTheRemovalAsAnUninterruptedOne)
{
    const SilentRunResult install = runs.Run(InstallArguments());
    ASSERT_EQ(install.exitCode, 0) << install.standardOutput.toStdString() << install.standardError.toStdString();
    ASSERT_TRUE(AwaitSelfRemovals({install.logFolder}));
    const QString installerCopies = QDir(package.Home()).filePath("machine/installer/cache");
    ASSERT_FALSE(FilesBelow(installerCopies).isEmpty());

    // The product's run logs the statement that unregisters the product
    // (the components' runs name the component first), then stops itself
    // as it logs the step that removes its package cache.
    const QMap<QString, QString> stopAt{
        {"ZOLVA_FAULT_ARM_TEXT",
         "WHERE component = (SELECT record_id FROM component WHERE id=='" + productId + "' AND"},
        {"ZOLVA_FAULT_TEXT", ": RemovePackageCache\n"}};
    QString logs;
    const std::unique_ptr<QProcess> installer =
        StartAndCtrlCWhereTheBackEndStops(runs.ActionArguments("remove", productId, productVersion), stopAt, logs);
    ASSERT_TRUE(installer);

    const TestRunResult removal = FinishRun(*installer, 120000);
    const std::string told = removal.standardOutput.toStdString() + removal.standardError.toStdString();
    // The detached copy removes the database and the caches as the state
    // below is read: what is left is looked at once it has ended.
    ASSERT_TRUE(AwaitSelfRemovals({logs}));
    EXPECT_EQ(removal.exitCode, 0) << told;
    EXPECT_TRUE(removal.standardOutput.contains("The removal completed successfully.")) << told;
    EXPECT_TRUE(removal.standardOutput.contains(
        "The cancel came after the last change: nothing was left to stop, so the run was completed."))
        << told;
    EXPECT_FALSE(removal.standardOutput.contains("The removal was cancelled")) << told;
    const QString texts = InstallerLogTexts({logs}).join('\n');
    EXPECT_TRUE(texts.contains(InstallerClosingLine(0)));
    EXPECT_TRUE(texts.contains("<SelfRemove> Started installer")) << "the installer goes as after any last removal";
    EXPECT_TRUE(RunningBackEnds(package).isEmpty()) << "no back-end run is left behind";
    EXPECT_EQ(Registered(), QStringList());
    EXPECT_EQ(Installed(), QStringList());
    EXPECT_EQ(FilesBelow(installerCopies), QStringList()) << "the installer's copy of the package goes";
    EXPECT_FALSE(QFileInfo::exists(package.InstallerProgram()));
}

} // namespace
} // namespace silent_cancel_test
} // namespace ZolvaInstaller::Testing
