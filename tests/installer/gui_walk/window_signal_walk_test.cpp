// The window interrupted from the terminal (SIGINT, as Ctrl+C sends it):
// nobody may be there to answer a question, so a running action is
// cancelled as the question's stop does it and the window closes by itself
// once the cancel has ended; a second signal ends the run at once, and the
// next run completes the job. The walker sends the signals to its own
// process, in which the installer runs.
#include "tests/installer/gui_walk/walk_checks.h"
#include "tests/installer/installer_runs.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {
namespace window_signal_walk_test {
namespace {

using namespace OfflineProduct;

class WindowSignal : public HeldBackEndWalkTest {
protected:
    // The installation's back end stops itself as it writes the core's
    // program (its rollback, which deletes it, writes no such text).
    QMap<QString, QString> HeldAtTheFirstProgram() const
    {
        return HoldingTheBackEnd({{"ZOLVA_FAULT_PATH", installDir + "/bin/"}, {"ZOLVA_FAULT_TEXT", "echo studio"}});
    }
};

TEST_F(WindowSignal, ASignalDuringTheInstallationCancelsItWithoutAQuestionAndTheWindowCloses)
{
    const WalkRun signalled = Walk("install-signalled", InstallArguments(), NameTheHeldBackEnd(), HeldAtTheFirstProgram());
    ASSERT_EQ(signalled.run.exitCode, 2) << Describe(signalled);
    const QString texts = InstallerLogTexts({signalled.logs}).join('\n');
    EXPECT_TRUE(texts.contains("Signal 2 received: the run is cancelled.")) << Describe(signalled);
    EXPECT_TRUE(texts.contains("Installer start rollback"));
    EXPECT_FALSE(texts.contains("RollbackOnQuit")) << "the cancel came from the signal, not from a question";
    EXPECT_TRUE(texts.contains(InstallerClosingLine(2)));
    EXPECT_TRUE(RunningBackEnds(package).isEmpty()) << "no back-end run is left behind";
    EXPECT_EQ(RegisteredComponents(package), QStringList());
    EXPECT_EQ(InstalledBelow(installDir), QStringList());
    EXPECT_TRUE(IsPresent(package.InstallerProgram())) << "a cancelled run keeps the installer";
    CompareWithReferences(signalled.shots, "install-signalled");
}

TEST_F(WindowSignal, ASecondSignalEndsTheRunAtOnceAndTheNextInstallationCompletesIt)
{
    const WalkRun signalled =
        Walk("install-signalled-twice", InstallArguments(), NameTheHeldBackEnd(), HeldAtTheFirstProgram());
    EXPECT_TRUE(signalled.run.crashed) << "ended by the signal: " << Describe(signalled);
    EXPECT_TRUE(signalled.run.standardError.contains("Stopped at once by a second signal")) << Describe(signalled);
    EXPECT_TRUE(RunningBackEnds(package).isEmpty()) << "the held back end went with the run";
    CompareWithReferences(signalled.shots, "install-signalled-twice");

    // The next silent installation installs the product whole (the window's
    // next installation is the test below).
    QFile::remove(heldFile);
    const SilentInstallerRuns runs(package);
    const SilentRunResult again = runs.Run(runs.ActionArguments("install", productId, productVersion, installDir));
    ASSERT_EQ(again.exitCode, 0) << Described(again);
    EXPECT_EQ(ReadFile(QDir(installDir).filePath("bin/studio")), InstalledFiles(coreId).value("bin/studio"));
    EXPECT_TRUE(RegisteredComponents(package).contains(productId));
}

// What the killed run wrote is the installer's own: the next window
// installation takes the folder, its back end undoes the killed run's work
// first, and what is left is the product as installed whole.
TEST_F(WindowSignal, AnInstallationKilledMidWriteByASecondSignalIsCompletedByTheNextWindowInstallation)
{
    const WalkRun signalled =
        Walk("install-signalled-twice", InstallArguments(), NameTheHeldBackEnd(), HeldAtTheFirstProgram());
    ASSERT_TRUE(signalled.run.crashed) << Describe(signalled);
    ASSERT_TRUE(QFileInfo(QDir(installDir).filePath("bin")).isDir()) << "the killed run was cut short in its writes";
    ASSERT_EQ(RegisteredComponents(package), QStringList());

    QFile::remove(heldFile);
    const WalkRun again = Walk("install", InstallArguments());
    ASSERT_EQ(again.run.exitCode, 0) << Describe(again);
    const QString texts = InstallerLogTexts({again.logs}).join('\n');
    EXPECT_FALSE(texts.contains("is refused, because it already holds files")) << Describe(again);
    EXPECT_EQ(ReadFile(QDir(installDir).filePath("bin/studio")), InstalledFiles(coreId).value("bin/studio"));
    const QStringList registered = RegisteredComponents(package);
    EXPECT_TRUE(registered.contains(productId));
    QStringList components = registered;
    components.removeOne(productId);
    EXPECT_EQ(InstalledBelow(installDir), InstalledNames(components)) << "nothing but the installed product's files";
    const QDir scratch(QDir(QFileInfo(RunDatabaseFile(package)).path()).filePath("stowkeeper-scratch"));
    EXPECT_EQ(scratch.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList())
        << "no journal of the killed run is left";
}

TEST_F(WindowSignal, ASignalWhileNoActionRunsClosesTheWindowAtOnce)
{
    const WalkRun signalled = Walk("welcome-signalled", InstallArguments());
    ASSERT_EQ(signalled.run.exitCode, 2) << Describe(signalled);
    const QString texts = InstallerLogTexts({signalled.logs}).join('\n');
    EXPECT_TRUE(texts.contains("No action runs: the window is closed.")) << Describe(signalled);
    EXPECT_TRUE(texts.contains(InstallerClosingLine(2)));
    EXPECT_FALSE(texts.contains("Sequence execution")) << "nothing ran";
}

} // namespace
} // namespace window_signal_walk_test
} // namespace ZolvaInstaller::Testing
