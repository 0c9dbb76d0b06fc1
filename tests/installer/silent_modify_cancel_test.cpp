// Ctrl-C during a modification that adds a component: the step in progress
// ends, the component it added goes again, the run stops with 2, and what it
// says fits a modification (the product stays installed), not an install's
// "nothing of it remains installed". The next modification adds it.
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
namespace silent_modify_cancel_test {
namespace {

using namespace OfflineProduct;

// The product whose optional samples run a post-install program, held
// while the file `hold` of `folder` exists.
TestPackageDescription WithHoldingSamples(const QString& serverUrl, const QString& folder)
{
    // The script gets the folder's path as the package is described, so the folder has to exist
    // before the package is built.
    return WithPostInstallProgram(serverUrl, samplesId, "hold.sh", HoldingScript(folder));
}

TEST(SilentModifyCancel, CtrlCTakesBackTheAddedComponentSayingTheProductStaysAndTheNextModificationAddsIt)
{
    // Declared first because its path goes into the samples' script; as locals are destroyed in
    // reverse order, it also outlives the package and the runs that use it.
    TempTree outside;
    HttpTestServer server;
    TestPackage package(WithHoldingSamples(server.Url(""), outside.Path()));
    ServePackageFolder(server, package);
    SilentInstallerRuns runs(package);
    // Needed for the kill further down: the installer then leads a group whose id is its own
    // process id, and the signal does not reach the test itself.
    runs.RunInOwnProcessGroup();
    const QString installDir = QDir(package.Root()).filePath("install");
    // No --components here, so the run takes the default set, which leaves the samples out; their
    // program first runs in the modification.
    const SilentRunResult installed =
        runs.Run(runs.ActionArguments("install", productId, productVersion, installDir));
    ASSERT_EQ(installed.exitCode, 0) << Described(installed);
    const QStringList before = InstalledNames({coreId, docsId, pluginsId});
    ASSERT_EQ(FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")), before);
    const QStringList withSamples =
        runs.ActionArguments("modify", productId, productVersion) +
        QStringList{"--components", QStringList{coreId, docsId, pluginsId, samplesId}.join(':')};

    // Has to be there before the modification starts, or the samples' program would run through
    // with nothing to interrupt.
    outside.WriteFile("hold");
    QString logs;
    const std::unique_ptr<QProcess> modify = runs.Start(withSamples, logs);
    ASSERT_TRUE(modify->waitForStarted());
    // The second condition ends the wait as soon as the modification exits without reaching the
    // program, so that the check below fails at once and not after two minutes.
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(outside.Join("held")) || modify->state() != QProcess::Running; },
                          120000));
    ASSERT_TRUE(QFileInfo::exists(outside.Join("held"))) << "the modification ran the samples' program";
    // The minus sign addresses the whole process group, as a terminal does on Ctrl-C.
    ASSERT_EQ(::kill(-static_cast<pid_t>(modify->processId()), SIGINT), 0);
    // The program is let go only once the log shows the signal. Otherwise the modification could
    // complete first and end with 0, not 2.
    ASSERT_TRUE(WaitUntil([&] { return InstallerLogTexts({logs}).join('\n').contains("Signal 2 received"); }));
    outside.WriteFile("go");
    const TestRunResult cancelled = FinishRun(*modify, 120000);
    const std::string told = cancelled.standardOutput.toStdString() + cancelled.standardError.toStdString();
    EXPECT_EQ(cancelled.exitCode, 2) << told;
    EXPECT_TRUE(cancelled.standardOutput.contains("Cancelling: the step in progress is finished first, then the "
                                                  "components this run added are removed again"))
        << told;
    EXPECT_TRUE(cancelled.standardOutput.contains("The modification was cancelled: the components it added are "
                                                  "removed again, those it removed stay removed; the product stays "
                                                  "installed."))
        << told;
    EXPECT_FALSE(cancelled.standardOutput.contains("nothing of it remains installed")) << told;
    // The samples must be gone from the database as well as from the disk, which the next check
    // compares with the list taken before the modification.
    EXPECT_EQ(SqliteRows(RunDatabaseFile(package), "SELECT id FROM component ORDER BY id"),
              QStringList({productId, coreId, docsId, pluginsId}));
    EXPECT_EQ(FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")), before);
    EXPECT_TRUE(RunningBackEnds(package).isEmpty());

    // The repeated modification runs the samples' program again, and this time nothing is to hold
    // it.
    ASSERT_TRUE(QFile::remove(outside.Join("hold")));
    const SilentRunResult again = runs.Run(withSamples);
    EXPECT_EQ(again.exitCode, 0) << Described(again);
    EXPECT_EQ(FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")),
              InstalledNames({coreId, docsId, pluginsId, samplesId}));
}

}  // namespace
}  // namespace silent_modify_cancel_test
}  // namespace ZolvaInstaller::Testing
