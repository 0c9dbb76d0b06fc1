// What a package's program leaves running when it ends, run by the real
// installer and back end: whatever it started itself ends with it, wherever
// it went (a group or a session of its own, a double fork, its environment
// cleared), whether the program succeeded or failed or the run was
// cancelled meanwhile (then before the rollback); a service it has a service
// manager outside the run start stays.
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
#include <sys/stat.h>

namespace ZolvaInstaller::Testing {
namespace programs_left_running_test {
namespace {

using namespace OfflineProduct;

qint64 PidIn(const QString& file)
{
    return ReadFile(file).trimmed().toLongLong();
}

// A stand-in for the system's service manager, started by the test (so no
// descendant of the run): once a line is written to `request` it starts a
// service and writes its id into `started`.
class ServiceManager {
public:
    ServiceManager(const QString& request, const QString& started) : started(started)
    {
        if (::mkfifo(request.toLocal8Bit().constData(), 0600) != 0) {
            ADD_FAILURE() << "cannot make the request pipe";
        }
        const QString script = "read line < \"$0\"; sleep 4000 & echo $! > \"$1.part\"; mv \"$1.part\" \"$1\"; wait";
        manager.start("/bin/sh", {"-c", script, request, started});
        manager.waitForStarted();
    }
    ~ServiceManager()
    {
        if (QFileInfo::exists(started)) {
            ::kill(pid_t(PidIn(started)), SIGKILL);
        }
        manager.kill();
        manager.waitForFinished();
    }

private:
    QString started;
    QProcess manager;
};

struct LeftRunningCase {
    const char* name;
    int programExit;
    int installExit;
};

void PrintTo(const LeftRunningCase& leftRunning, std::ostream* out)
{
    *out << leftRunning.name;
}

class ProgramsLeftRunning : public ::testing::TestWithParam<LeftRunningCase> {};

TEST_P(ProgramsLeftRunning, WhatTheProgramStartedEndsWithItAndAServiceStartedForItStays)
{
    TempTree outside;
    const QString ids = outside.Join("ids");
    ServiceManager services(outside.Join("service-request"), outside.Join("service"));
    // A child in its group, one in a session of its own, a daemon after a
    // double fork with its environment cleared, and a service asked for.
    const QByteArray body = QString("ids='%1'\n"
                                    "sleep 4000 & echo $! > \"$ids.child\"\n"
                                    "setsid sleep 4000 & echo $! > \"$ids.session\"\n"
                                    "env -i /usr/bin/setsid /bin/sh -c '/bin/sleep 4000 & echo $! > \"$0\"' "
                                    "\"$ids.daemon\"\n"
                                    "echo start > '%2'\n"
                                    "while [ ! -e '%3' ]; do sleep 0.01; done\n"
                                    "exit %4\n")
                                .arg(ids, outside.Join("service-request"), outside.Join("service"))
                                .arg(GetParam().programExit)
                                .toUtf8();
    HttpTestServer server;
    TestPackage package(WithCorePostInstallProgram(server.Url(""), "after.sh", body));
    ServePackageFolder(server, package);
    SilentInstallerRuns runs(package);
    const QString installDir = QDir(package.Root()).filePath("install");

    const SilentRunResult install = runs.Run(runs.ActionArguments("install", productId, productVersion, installDir));
    QMap<QString, qint64> started;
    for (const QString kind : {"child", "session", "daemon"}) {
        started[kind] = PidIn(ids + "." + kind);
    }
    const auto endLeftovers = qScopeGuard([&] {
        for (const qint64 pid : started) {
            if (pid > 0 && ProcessIsRunning(pid)) {
                ::kill(pid_t(pid), SIGKILL);
            }
        }
    });

    EXPECT_EQ(install.exitCode, GetParam().installExit) << Described(install);
    // Ended before the back end went on (to the next step or the rollback),
    // so before the run ended.
    for (auto kind = started.cbegin(); kind != started.cend(); ++kind) {
        ASSERT_GT(kind.value(), 0) << kind.key().toStdString() << " was not started";
        EXPECT_FALSE(ProcessIsRunning(kind.value())) << "left running: the " << kind.key().toStdString();
    }
    EXPECT_TRUE(ProcessIsRunning(PidIn(outside.Join("service")))) << "the service the program asked for was ended";
    if (GetParam().installExit == 0) {
        EXPECT_EQ(FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")),
                  InstalledNames({coreId, docsId, pluginsId}));
        EXPECT_TRUE(BackEndLogText(install.logFolder).contains("Ended 3 processes that"))
            << "the back end's log tells what it ended";
    } else {
        EXPECT_EQ(FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")), QStringList());
    }
    EXPECT_TRUE(RunningBackEnds(package).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Ends, ProgramsLeftRunning,
                         ::testing::Values(LeftRunningCase{"AfterASuccess", 0, 0},
                                           LeftRunningCase{"AfterAFailure", 1, 1}),
                         [](const ::testing::TestParamInfo<LeftRunningCase>& info) { return info.param.name; });

// A Ctrl-C while the program runs: the run waits for the program, and what
// the program left running ends with it, before the install is rolled back.
TEST(ProgramsLeftRunningOnCancel, WhatTheProgramStartedEndsBeforeTheCancelledInstallIsRolledBack)
{
    TempTree outside;
    const QString ids = outside.Join("ids");
    const QString gate = outside.Join("gate");
    const QByteArray body = QString("ids='%1'\n"
                                    "setsid sleep 4000 & echo $! > \"$ids.session\"\n"
                                    "env -i /usr/bin/setsid /bin/sh -c '/bin/sleep 4000 & echo $! > \"$0\"' "
                                    "\"$ids.daemon\"\n"
                                    "touch \"$ids.ready\"\n"
                                    "while [ ! -e '%2' ]; do sleep 0.01; done\n"
                                    "exit 0\n")
                                .arg(ids, gate)
                                .toUtf8();
    HttpTestServer server;
    TestPackage package(WithCorePostInstallProgram(server.Url(""), "after.sh", body));
    ServePackageFolder(server, package);
    SilentInstallerRuns runs(package);
    runs.RunInOwnProcessGroup();
    const QString installDir = QDir(package.Root()).filePath("install");

    QString logs;
    const std::unique_ptr<QProcess> installer =
        runs.Start(runs.ActionArguments("install", productId, productVersion, installDir), logs);
    ASSERT_TRUE(installer->waitForStarted());
    ASSERT_TRUE(WaitUntil(
        [&] { return QFileInfo::exists(ids + ".ready") || installer->state() == QProcess::NotRunning; }, 120000));
    const qint64 session = PidIn(ids + ".session");
    const qint64 daemon = PidIn(ids + ".daemon");
    const auto endLeftovers = qScopeGuard([&] {
        for (const qint64 pid : {session, daemon}) {
            if (pid > 0 && ProcessIsRunning(pid)) {
                ::kill(pid_t(pid), SIGKILL);
            }
        }
    });
    ASSERT_TRUE(ProcessIsRunning(session) && ProcessIsRunning(daemon));

    ASSERT_EQ(::kill(-pid_t(installer->processId()), SIGINT), 0);
    ASSERT_TRUE(WaitUntil([&] {
        return InstallerLogTexts({logs}).join('\n').contains("A second signal now ends the run at once");
    })) << "the installer took no note of the signal";
    ASSERT_TRUE(QFile(gate).open(QIODevice::WriteOnly));
    const TestRunResult ended = FinishRun(*installer, 120000);

    EXPECT_EQ(ended.exitCode, 2) << ended.standardOutput.toStdString() << ended.standardError.toStdString();
    EXPECT_FALSE(ProcessIsRunning(session)) << "left running: the child in a session of its own";
    EXPECT_FALSE(ProcessIsRunning(daemon)) << "left running: the daemon";
    EXPECT_EQ(FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")), QStringList());
    EXPECT_TRUE(RunningBackEnds(package).isEmpty());
}

}  // namespace
}  // namespace programs_left_running_test
}  // namespace ZolvaInstaller::Testing
