// A second Ctrl-C while a component's prerequisite checker runs ends the
// installer at once: the checker and whatever it started (a child in its
// group, a daemon after a double fork with its environment cleared, which
// the installer adopted) end before the installer does. The same install
// then completes.
#include "tests/installer/checker_processes.h"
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
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <signal.h>

namespace ZolvaInstaller::Testing {
namespace second_signal_checker_test {
namespace {

using namespace OfflineProduct;

TEST(SecondSignalChecker, TheCheckerAndWhatItStartedEndBeforeTheInstallerAndTheInstallThenCompletes)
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

    const pid_t group = static_cast<pid_t>(installer->processId());
    ASSERT_EQ(::kill(-group, SIGINT), 0);
    ASSERT_TRUE(WaitUntil([&] {
        return InstallerLogTexts({logs}).join('\n').contains("Signal 2 received: the run is cancelled");
    })) << "the installer took no note of the first signal";
    ASSERT_EQ(::kill(-group, SIGINT), 0);
    const TestRunResult ended = FinishRun(*installer, 60000);
    EXPECT_TRUE(ended.crashed) << "ended by the second signal: " << ended.standardOutput.toStdString();

    // Ended before the installer: nothing waits here.
    const char* names[] = {"the checker", "its child", "its daemon"};
    for (int i = 0; i < started.size(); ++i) {
        EXPECT_FALSE(ProcessIsRunning(started[i])) << "left running: " << names[i];
    }

    const SilentRunResult again = runs.Run(install);
    EXPECT_EQ(again.exitCode, 0) << Described(again);
    EXPECT_EQ(FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")),
              InstalledNames({coreId, docsId, pluginsId}));
}

}  // namespace
}  // namespace second_signal_checker_test
}  // namespace ZolvaInstaller::Testing
