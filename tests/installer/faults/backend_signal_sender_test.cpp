// A back end ended by a signal from outside while a package's program runs:
// the user reads which process sent the signal (its id, its program while
// it still runs, its user), as the back end told it before it ended. The
// run fails as it did before, ends what was left running, and the same
// install then completes.
#include "tests/installer/installer_runs.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/process_state.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <ostream>

#include <signal.h>
#include <unistd.h>

namespace ZolvaInstaller::Testing {
namespace backend_signal_sender_test {
namespace {

using namespace OfflineProduct;

// Who sends the back end SIGTERM while its program waits.
enum class Sender {
    Program,       // the program itself, to its parent
    TestProcess,   // this test, still running when the installer looks
    EndedProcess,  // a kill that has ended (and was collected) by then
};

struct SenderCase {
    const char* name;
    Sender sender;
};

void PrintTo(const SenderCase& sender, std::ostream* out)
{
    *out << sender.name;
}

class BackEndSignalSender : public ::testing::TestWithParam<SenderCase> {};

TEST_P(BackEndSignalSender, TheFailureNamesTheProcessThatSentTheSignal)
{
    TempTree outside;
    const QString ids = outside.Join("ids");
    const QByteArray body = QString("ids='%1'\n"
                                    "if [ ! -e \"$ids.armed\" ]; then exit 0; fi\n"
                                    "rm -f \"$ids.armed\"\n"
                                    "echo $$ > \"$ids.program\"\n"
                                    "echo $PPID > \"$ids.parent\"\n"
                                    "%2\n"
                                    "sleep 4000 & wait\n")
                                .arg(ids, GetParam().sender == Sender::Program ? "kill -TERM $PPID" : "echo > \"$ids.ready\"")
                                .toUtf8();
    HttpTestServer server;
    TestPackage package(WithCorePostInstallProgram(server.Url(""), "after.sh", body));
    ServePackageFolder(server, package);
    SilentInstallerRuns runs(package);
    const QString installDir = QDir(package.Root()).filePath("install");
    const QStringList install = runs.ActionArguments("install", productId, productVersion, installDir);
    ASSERT_TRUE(QFile(ids + ".armed").open(QIODevice::WriteOnly));

    QString logs;
    const std::unique_ptr<QProcess> installer = runs.Start(install, logs);
    ASSERT_TRUE(installer->waitForStarted());
    // Written once the ids are: the back end may be gone by then.
    const QString waitedFor = ids + (GetParam().sender == Sender::Program ? ".parent" : ".ready");
    ASSERT_TRUE(WaitUntil(
        [&] {
            return (QFileInfo::exists(waitedFor) && ReadFile(waitedFor).endsWith('\n')) ||
                   installer->state() == QProcess::NotRunning;
        },
        120000));
    const qint64 program = ReadFile(ids + ".program").trimmed().toLongLong();
    const qint64 backEnd = ReadFile(ids + ".parent").trimmed().toLongLong();
    const auto endProgram = qScopeGuard([&] {
        if (program > 0 && ProcessIsRunning(program)) {
            ::kill(pid_t(program), SIGKILL);
        }
    });
    ASSERT_GT(program, 0);
    qint64 killer = 0;
    if (GetParam().sender == Sender::TestProcess) {
        ASSERT_EQ(RunningBackEnds(package).value(0, -1), backEnd) << "the program's parent is the back end";
        ASSERT_EQ(::kill(pid_t(backEnd), SIGTERM), 0);
    } else if (GetParam().sender == Sender::EndedProcess) {
        ASSERT_EQ(RunningBackEnds(package).value(0, -1), backEnd) << "the program's parent is the back end";
        // The installer looks only once the kill has ended and was collected.
        ASSERT_EQ(::kill(pid_t(installer->processId()), SIGSTOP), 0);
        ASSERT_TRUE(WaitUntil([&] { return IsStopped(installer->processId()); }, 120000));
        QProcess kill;
        kill.start("/bin/kill", {"-TERM", QString::number(backEnd)});
        ASSERT_TRUE(kill.waitForStarted());
        killer = kill.processId();
        ASSERT_TRUE(kill.waitForFinished());
        ASSERT_EQ(kill.exitCode(), 0);
        ASSERT_EQ(::kill(pid_t(installer->processId()), SIGCONT), 0);
    }
    const TestRunResult ended = FinishRun(*installer, 120000);

    EXPECT_EQ(ended.exitCode, 1) << ended.standardOutput.toStdString() << ended.standardError.toStdString();
    const QString user = QString("of user %1").arg(::getuid());
    const QString sender =
        GetParam().sender == Sender::Program
            ? QString("process %1 \\('[^']*after\\.sh'\\) %2\\.").arg(program).arg(user)
        : GetParam().sender == Sender::TestProcess
            ? QString("process %1 \\('[^']*%2[^']*'\\) %3\\.")
                  .arg(QString::number(QCoreApplication::applicationPid()),
                       QRegularExpression::escape(QFileInfo(QCoreApplication::applicationFilePath()).fileName()),
                       user)
            : QString("process %1 %2, which no longer runs\\.").arg(killer).arg(user);
    const QRegularExpression told(QString("The back end \\(process %1\\) was ended by signal 15 \\(Terminated\\) "
                                          "before it finished\\. It was sent by %2")
                                      .arg(backEnd)
                                      .arg(sender));
    EXPECT_TRUE(ended.standardError.contains(told)) << ended.standardError.toStdString();
    EXPECT_TRUE(InstallerLogTexts({logs}).join('\n').contains(told)) << "the installer's log says it too";
    EXPECT_FALSE(ProcessIsRunning(program)) << "what the back end left running was ended";

    const SilentRunResult again = runs.Run(install);
    EXPECT_EQ(again.exitCode, 0) << Described(again);
    EXPECT_EQ(FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")),
              InstalledNames({coreId, docsId, pluginsId}));
    EXPECT_TRUE(RunningBackEnds(package).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Senders, BackEndSignalSender,
                         ::testing::Values(SenderCase{"ItsOwnProgram", Sender::Program},
                                           SenderCase{"AnotherProcess", Sender::TestProcess},
                                           SenderCase{"AProcessThatEnded", Sender::EndedProcess}),
                         [](const ::testing::TestParamInfo<SenderCase>& info) { return info.param.name; });

}  // namespace
}  // namespace backend_signal_sender_test
}  // namespace ZolvaInstaller::Testing
