// A second Ctrl-C (or the two hang-ups of a terminal closed on a stopped
// run) ends the installer at once and kills the back-end run in progress.
// A program of the package that this run started, and whatever that program
// started, goes with them, wherever it went (a group or a session of its
// own, a double fork): nothing of the run may go on alone. The same install then
// completes. The run says, as it ends, what was stopped and where its log is.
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
namespace second_signal_programs_test {
namespace {

using namespace OfflineProduct;

// The core's post-install program: the first time it starts what `starts`
// does (with `marker` in "$marker"), writes its own id and the ids that put
// into "$ids" into `marker` and waits; once the marker is there it ends at once.
TestPackageDescription WithWaitingProgram(const QString& serverUrl, const QString& marker, const QByteArray& starts)
{
    const QByteArray file = marker.toUtf8();
    const QByteArray body = "marker='" + file + "'\nif [ -e \"$marker\" ]; then exit 0; fi\nids=\n" + starts +
                            "\necho \"$$ $ids\" > '" + file + ".part'\nmv '" + file + ".part' '" + file + "'\nwait\n";
    return WithCorePostInstallProgram(serverUrl, "wait.sh", body);
}

// Installs with the waiting program, stops the run with two signals once the
// program has started what `starts` does, and expects every process it
// wrote down gone, the run's note said, and the same install to complete.
void ExpectTheSecondSignalEndsAll(const QByteArray& starts, int processes)
{
    TempTree outside;
    const QString marker = outside.Join("program");
    HttpTestServer server;
    TestPackage package(WithWaitingProgram(server.Url(""), marker, starts));
    ServePackageFolder(server, package);
    SilentInstallerRuns runs(package);
    runs.RunInOwnProcessGroup();
    const QString installDir = QDir(package.Root()).filePath("install");
    const QStringList install = runs.ActionArguments("install", productId, productVersion, installDir);

    QString logs;
    const std::unique_ptr<QProcess> installer = runs.Start(install, logs);
    ASSERT_TRUE(installer->waitForStarted());
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(marker) || installer->state() == QProcess::NotRunning; },
                          120000));
    QList<qint64> ids;
    for (const QByteArray& id : ReadFile(marker).simplified().split(' ')) {
        ids << id.toLongLong();
    }
    ASSERT_EQ(ids.size(), processes) << "the program ran and started its children: " << ReadFile(marker).toStdString();
    for (const qint64 pid : ids) {
        ASSERT_TRUE(ProcessIsRunning(pid)) << pid;
    }
    const auto endLeftovers = qScopeGuard([&] {
        for (const qint64 pid : ids) {
            if (ProcessIsRunning(pid)) {
                ::kill(pid_t(pid), SIGKILL);
            }
        }
    });

    const pid_t group = static_cast<pid_t>(installer->processId());
    ASSERT_EQ(::kill(-group, SIGINT), 0);
    // Once the run has said what a second signal does, it is ready for one.
    ASSERT_TRUE(WaitUntil([&] {
        return InstallerLogTexts({logs}).join('\n').contains("A second signal now ends the run at once");
    })) << "the installer took no note of the first signal";
    ASSERT_EQ(::kill(-group, SIGINT), 0);
    const TestRunResult ended = FinishRun(*installer, 60000);
    EXPECT_TRUE(ended.crashed) << "ended by the second signal: " << ended.standardOutput.toStdString();
    // Said before the end, with where the log is.
    EXPECT_TRUE(ended.standardError.contains("Stopped at once by a second signal: the back-end run in progress and "
                                             "the programs it started were ended"))
        << ended.standardError.toStdString();
    EXPECT_TRUE(ended.standardError.contains("The log files are in ")) << ended.standardError.toStdString();

    const auto runningOnes = [&] {
        QStringList running;
        for (const qint64 pid : ids) {
            if (ProcessIsRunning(pid)) {
                running << QString::number(pid);
            }
        }
        return running;
    };
    // The installer ends only once what it killed has ended: nothing waits
    // here.
    EXPECT_TRUE(runningOnes().isEmpty()) << "left running of " << ReadFile(marker).toStdString() << ": "
                                         << runningOnes().join(' ').toStdString();
    EXPECT_TRUE(RunningBackEnds(package).isEmpty()) << "back ends left running: " << RunningBackEnds(package).size();

    const SilentRunResult again = runs.Run(install);
    EXPECT_EQ(again.exitCode, 0) << Described(again);
    EXPECT_EQ(FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")),
              InstalledNames({coreId, docsId, pluginsId}));
}

TEST(SecondSignalPrograms, TheProgramOfTheBackEndRunAndItsChildEndWithTheRunAndTheInstallThenCompletes)
{
    ExpectTheSecondSignalEndsAll("sleep 4000 &\nids=$!", 2);
}

// A child that made a session of its own, and a daemon that left after a
// double fork in a session of its own with its environment cleared (its
// parent gone, the back end adopted it), are below the back end too.
TEST(SecondSignalPrograms, WhatTheProgramStartedInASessionOfItsOwnOrAfterADoubleForkEndsToo)
{
    ExpectTheSecondSignalEndsAll(
        "setsid sleep 4000 &\nids=$!\n"
        "env -i /usr/bin/setsid /bin/sh -c '/bin/sleep 4000 & echo $! > \"$0\"' \"$marker.daemon\"\n"
        "ids=\"$ids $(cat \"$marker.daemon\")\"",
        3);
}

// A killed process ends only once its memory is freed: a program that holds
// a few hundred megabytes takes a moment to end after the kill, and the
// installer waits for it.
TEST(SecondSignalPrograms, TheInstallerEndsOnlyOnceAProgramThatTakesAMomentToEndHasEnded)
{
    ExpectTheSecondSignalEndsAll("held=$(head -c 400000000 /dev/zero | tr '\\0' a)\nsleep 4000 &\nids=$!", 2);
}

}  // namespace
}  // namespace second_signal_programs_test
}  // namespace ZolvaInstaller::Testing
