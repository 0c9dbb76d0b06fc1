// A back end killed from outside (SIGKILL by another process, the OOM
// killer) while a package's program runs: the program and whatever it
// started, in a group or a session of its own or after a double fork with
// its environment cleared, end before the installer goes on (to the
// rollback or its end), so that nothing of the run goes on alone. The
// installer's log says what it ended, and the same run then completes: an
// install, a repair, a removal.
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

#include <ostream>

#include <signal.h>

namespace ZolvaInstaller::Testing {
namespace killed_backend_programs_test {
namespace {

using namespace OfflineProduct;

struct KilledCase {
    const char* name;
    const char* executionType; // of the core's program
    const char* action;        // the run whose back end is killed
};

void PrintTo(const KilledCase& killed, std::ostream* out)
{
    *out << killed.name;
}

class KilledBackEndPrograms : public ::testing::TestWithParam<KilledCase> {};

TEST_P(KilledBackEndPrograms, WhatTheProgramStartedEndsBeforeTheInstallerGoesOnAndTheRunThenCompletes)
{
    TempTree outside;
    const QString ids = outside.Join("ids");
    // Once armed, the program starts a child in its group, one in a session
    // of its own and an environment-cleared daemon after a double fork, and
    // waits; otherwise it ends at once.
    const QByteArray body = QString("ids='%1'\n"
                                    "if [ ! -e \"$ids.armed\" ] || [ -e \"$ids.ready\" ]; then exit 0; fi\n"
                                    "echo $$ > \"$ids.program\"\n"
                                    "sleep 4000 & echo $! > \"$ids.child\"\n"
                                    "setsid sleep 4000 & echo $! > \"$ids.session\"\n"
                                    "env -i /usr/bin/setsid /bin/sh -c '/bin/sleep 4000 & echo $! > \"$0\"' "
                                    "\"$ids.daemon\"\n"
                                    "touch \"$ids.ready\"\n"
                                    "wait\n")
                                .arg(ids)
                                .toUtf8();
    HttpTestServer server;
    TestPackageDescription description = WithCorePostInstallProgram(server.Url(""), "after.sh", body);
    for (TestUnifiedPackage& unit : description.packages) {
        for (TestCustomAction& action : unit.customActions) {
            action.executionType = GetParam().executionType;
        }
    }
    TestPackage package(description);
    ServePackageFolder(server, package);
    SilentInstallerRuns runs(package);
    const QString installDir = QDir(package.Root()).filePath("install");
    const QString action = GetParam().action;
    const QStringList install = runs.ActionArguments("install", productId, productVersion, installDir);
    const QStringList run = action == "install" ? install : runs.ActionArguments(action, productId, productVersion);
    if (action != "install") {
        const SilentRunResult installed = runs.Run(install);
        ASSERT_EQ(installed.exitCode, 0) << Described(installed);
    }
    ASSERT_TRUE(QFile(ids + ".armed").open(QIODevice::WriteOnly));

    QString logs;
    const std::unique_ptr<QProcess> installer = runs.Start(run, logs);
    ASSERT_TRUE(installer->waitForStarted());
    ASSERT_TRUE(WaitUntil(
        [&] { return QFileInfo::exists(ids + ".ready") || installer->state() == QProcess::NotRunning; }, 120000));
    QMap<QString, qint64> started;
    for (const QString kind : {"program", "child", "session", "daemon"}) {
        started[kind] = ReadFile(ids + "." + kind).trimmed().toLongLong();
    }
    const auto endLeftovers = qScopeGuard([&] {
        for (const qint64 pid : started) {
            if (pid > 0 && ProcessIsRunning(pid)) {
                ::kill(pid_t(pid), SIGKILL);
            }
        }
    });
    for (auto kind = started.cbegin(); kind != started.cend(); ++kind) {
        ASSERT_TRUE(kind.value() > 0 && ProcessIsRunning(kind.value())) << kind.key().toStdString();
    }
    const QList<qint64> backEnds = RunningBackEnds(package);
    ASSERT_EQ(backEnds.size(), 1);

    ASSERT_EQ(::kill(pid_t(backEnds.first()), SIGKILL), 0);
    const TestRunResult ended = FinishRun(*installer, 120000);

    EXPECT_EQ(ended.exitCode, 1) << ended.standardOutput.toStdString() << ended.standardError.toStdString();
    // Gone by the time the installer has ended: nothing waits here.
    for (auto kind = started.cbegin(); kind != started.cend(); ++kind) {
        EXPECT_FALSE(ProcessIsRunning(kind.value())) << "left running: the " << kind.key().toStdString();
    }
    EXPECT_TRUE(InstallerLogTexts({logs}).join('\n').contains(
        QRegularExpression("Ended 4 processes that '[^']*' left running")))
        << "the installer's log tells what it ended";
    // The user reads what the log knows: who ended the run, and what of it.
    EXPECT_TRUE(ended.standardError.contains(QString("The back end (process %1) was ended by signal 9 (Killed) before "
                                                     "it finished. The 4 processes its programs left running were "
                                                     "ended.")
                                                 .arg(backEnds.first())))
        << ended.standardError.toStdString();

    const SilentRunResult again = runs.Run(run);
    EXPECT_EQ(again.exitCode, 0) << Described(again);
    EXPECT_EQ(FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")),
              action == "remove" ? QStringList() : InstalledNames({coreId, docsId, pluginsId}));
    EXPECT_TRUE(RunningBackEnds(package).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Runs, KilledBackEndPrograms,
                         ::testing::Values(KilledCase{"Install", "post-install", "install"},
                                           KilledCase{"Repair", "post-install", "repair"},
                                           KilledCase{"Removal", "pre-remove", "remove"}),
                         [](const ::testing::TestParamInfo<KilledCase>& info) { return info.param.name; });

}  // namespace
}  // namespace killed_backend_programs_test
}  // namespace ZolvaInstaller::Testing
