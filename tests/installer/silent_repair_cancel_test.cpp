// Ctrl-C during a repair: the step in progress ends, the run stops with 2,
// and what it says fits a repair (the product stays installed), not an
// install's "nothing of it remains installed". The next repair finishes the
// job.
#include "tests/installer/installer_runs.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <signal.h>

namespace ZolvaInstaller::Testing {
namespace silent_repair_cancel_test {
namespace {

using namespace OfflineProduct;

// The core's post-install program, which a repair runs again, held while
// the file `hold` of `folder` exists.
TestPackageDescription WithHoldingProgram(const QString& serverUrl, const QString& folder)
{
    // The core belongs to the default set, so this program runs in the first install too, not only
    // in the repair.
    return WithCorePostInstallProgram(serverUrl, "hold.sh", HoldingScript(folder));
}

TEST(SilentRepairCancel, CtrlCStopsTheRepairSayingTheProductStaysAndTheNextRepairFinishesIt)
{
    TempTree outside;
    HttpTestServer server;
    TestPackage package(WithHoldingProgram(server.Url(""), outside.Path()));
    ServePackageFolder(server, package);
    SilentInstallerRuns runs(package);
    runs.RunInOwnProcessGroup();
    const QString installDir = QDir(package.Root()).filePath("install");
    // The core's program already runs here, but passes without a stop because `hold` is written
    // only after this install.
    const SilentRunResult installed =
        runs.Run(runs.ActionArguments("install", productId, productVersion, installDir));
    ASSERT_EQ(installed.exitCode, 0) << Described(installed);
    const QStringList names = InstalledNames({coreId, docsId, pluginsId});
    // One file of the core is deleted so that the repair has something to put back; the keys are
    // paths relative to the installation folder.
    const QString lost = QDir(installDir).filePath(InstalledFiles(coreId).firstKey());
    ASSERT_TRUE(QFile::remove(lost));

    outside.WriteFile("hold");
    QString logs;
    const std::unique_ptr<QProcess> repair = runs.Start(runs.ActionArguments("repair", productId, productVersion), logs);
    ASSERT_TRUE(repair->waitForStarted());
    // Also ends when the repair exits early, so a repair that never runs the program fails in the
    // next check without using up the two minutes.
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(outside.Join("held")) || repair->state() != QProcess::Running; },
                          120000));
    ASSERT_TRUE(QFileInfo::exists(outside.Join("held"))) << "the repair ran the program";
    ASSERT_EQ(::kill(-static_cast<pid_t>(repair->processId()), SIGINT), 0);
    // Waiting for the log entry keeps the order fixed: the signal is noted while the program is
    // still held, so the repair cannot finish normally before it learns of the cancel.
    ASSERT_TRUE(WaitUntil([&] { return InstallerLogTexts({logs}).join('\n').contains("Signal 2 received"); }));
    outside.WriteFile("go");
    const TestRunResult cancelled = FinishRun(*repair, 120000);
    const std::string told = cancelled.standardOutput.toStdString() + cancelled.standardError.toStdString();
    EXPECT_EQ(cancelled.exitCode, 2) << told;
    EXPECT_TRUE(cancelled.standardOutput.contains(
        "Cancelling: the step in progress is finished first, then the repair stops; the product stays installed."))
        << told;
    EXPECT_TRUE(cancelled.standardOutput.contains("The repair was cancelled: the product stays installed.")) << told;
    EXPECT_FALSE(cancelled.standardOutput.contains("nothing of it remains installed")) << told;
    // These words belong to a cancelled run that takes back components it added; a repair adds
    // none, so they would mislead the user.
    EXPECT_FALSE(cancelled.standardOutput.contains("removed again")) << told;
    // The product and its three components all stay registered: a cancelled repair takes nothing
    // out of the database.
    EXPECT_EQ(SqliteRows(RunDatabaseFile(package), "SELECT id FROM component ORDER BY id"),
              QStringList({productId, coreId, docsId, pluginsId}));
    EXPECT_TRUE(RunningBackEnds(package).isEmpty());

    ASSERT_TRUE(QFile::remove(outside.Join("hold")));
    // The cancelled repair may have restored the file before it reached the program. Deleting it
    // once more makes sure that the next repair is what brings it back; the result is not checked
    // because the file may be missing already.
    QFile::remove(lost);
    const SilentRunResult again = runs.Run(runs.ActionArguments("repair", productId, productVersion));
    EXPECT_EQ(again.exitCode, 0) << Described(again);
    EXPECT_TRUE(QFileInfo::exists(lost));
    // Compares the full list, so a file left over from the cancelled repair fails the test just as
    // a missing one does; logs/ is left out because it is not part of the components' files.
    EXPECT_EQ(FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")), names);
}

}  // namespace
}  // namespace silent_repair_cancel_test
}  // namespace ZolvaInstaller::Testing
