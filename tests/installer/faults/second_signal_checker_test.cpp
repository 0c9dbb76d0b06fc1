// A second Ctrl-C while a component's prerequisite checker runs ends the
// installer at once: the checker and whatever it started (a child in its
// group, a daemon after a double fork with its environment cleared, which
// the installer adopted) end before the installer does. The same install
// then completes.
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
    // The first run's checker starts a child and a daemon, writes their ids
    // and its own, and waits; a rerun's checker passes at once.
    const QByteArray body = QString("ids='%1'\n"
                                    "if [ -e \"$ids\" ]; then exit 0; fi\n"
                                    "sleep 4000 & child=$!\n"
                                    "env -i /usr/bin/setsid /bin/sh -c '/bin/sleep 4000 & echo $! > \"$0\"' "
                                    "\"$ids.daemon\"\n"
                                    "echo \"$$ $child $(cat \"$ids.daemon\")\" > \"$ids.part\"\n"
                                    "mv \"$ids.part\" \"$ids\"\n"
                                    "wait\n")
                                .arg(ids)
                                .toUtf8();
    HttpTestServer server;
    TestPackageDescription description = Description(server.Url(""));
    for (TestUnifiedPackage& unit : description.packages) {
        if (unit.id == coreId) {
            unit.payloads.append(TestPayload::Script("check.sh", body));
            unit.extraMembers["preRequisites"] =
                R"({"custom": [{"fileName": "[Payload]/check.sh", "executeAtMode": ["install"],
                                "executeAtSequence": ["before-install"],
                                "ids": [{"id": "zolva.studio.core.checked", "type": "critical"}]}]})";
        }
    }
    TestPackage package(description);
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
    QList<qint64> started;
    for (const QByteArray& id : ReadFile(ids).simplified().split(' ')) {
        started << id.toLongLong();
    }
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
