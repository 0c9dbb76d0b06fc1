// A package's program that stops itself with a terminal's stop signal
// (SIGTSTP, SIGTTIN, SIGTTOU) runs without a terminal, so nothing would
// continue it: the back end continues it, and the run does not wait for the
// program's whole time limit. The log says so. A program stopped by SIGSTOP
// is waited for, and the installer's console says so.
#include "tests/installer/installer_runs.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/no_programs_in.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <memory>

#include <signal.h>
#include <unistd.h>

namespace ZolvaInstaller::Testing {
namespace stopped_program_test {
namespace {

using namespace OfflineProduct;

TEST(StoppedProgram, AProgramStoppedByATerminalsStopSignalIsContinuedAndTheInstallCompletes)
{
    for (const char* stop : {"TSTP", "TTIN", "TTOU"}) {
        SCOPED_TRACE(stop);
        TempTree outside;
        const QString pidFile = outside.Join("program");
        const QByteArray body =
            QString("echo $$ > '%1'\nkill -%2 $$\necho 'went on after the stop'\nexit 0\n").arg(pidFile, stop).toUtf8();
        HttpTestServer server;
        TestPackage package(WithCorePostInstallProgram(server.Url(""), "after.sh", body));
        ServePackageFolder(server, package);
        SilentInstallerRuns runs(package);
        const QString installDir = QDir(package.Root()).filePath("install");
        const auto endLeftover = qScopeGuard([&] {
            if (const qint64 pid = ReadFile(pidFile).trimmed().toLongLong(); pid > 0 && ProcessIsRunning(pid)) {
                ::kill(pid_t(pid), SIGKILL);
            }
        });

        QString logs;
        const std::unique_ptr<QProcess> installer =
            runs.Start(runs.ActionArguments("install", productId, productVersion, installDir), logs);
        // Well within the program's time limit of two hours.
        const TestRunResult ended = FinishRun(*installer, 120000);

        EXPECT_EQ(ended.exitCode, 0) << ended.standardOutput.toStdString() << ended.standardError.toStdString();
        const QString backEndLog = BackEndLogText(logs);
        EXPECT_TRUE(backEndLog.contains("went on after the stop"));
        EXPECT_FALSE(ended.standardOutput.contains("The run waits")) << "a stop that was continued is no wait";
        EXPECT_TRUE(backEndLog.contains(QRegularExpression(QString("The program '[^']*' \\(process \\d+\\) was stopped by "
                                                                   "SIG%1 and is continued")
                                                               .arg(stop))))
            << "the log tells of the stop";
        EXPECT_EQ(FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")),
                  InstalledNames({coreId, docsId, pluginsId}));
    }
}

struct WhereItRuns {
    const char* name;
    // The package folder and the installer's folders (its download cache
    // among them) run no programs: the program runs from a private copy,
    // which the process list shows as a deleted or memory file.
    bool fromCopy;
};

class StoppedBySigstop : public ::testing::TestWithParam<WhereItRuns> {};

// A program stopped by SIGSTOP is someone's choice and is waited out; the
// installer's console and log say what the run waits on (the program by its
// package's file, wherever it runs from, and its process), once, and the
// install completes once it is continued.
TEST_P(StoppedBySigstop, IsToldOnTheConsoleOnceByItsFileAndTheInstallCompletesWhenContinued)
{
    if (GetParam().fromCopy && ::geteuid() != 0) {
        GTEST_SKIP() << "mounting file systems needs root";
    }
    TempTree outside;
    const QString pidFile = outside.Join("program");
    const QByteArray body =
        QString("echo $$ > '%1.part'\nmv '%1.part' '%1'\nkill -STOP $$\necho 'went on after the stop'\nexit 0\n")
            .arg(pidFile)
            .toUtf8();
    HttpTestServer server;
    TestPackage package(WithCorePostInstallProgram(server.Url(""), "after.sh", body));
    ServePackageFolder(server, package);
    std::unique_ptr<NoProgramsIn> packageFolder;
    std::unique_ptr<NoProgramsIn> home;
    if (GetParam().fromCopy) {
        packageFolder = std::make_unique<NoProgramsIn>(package.PackageFolder());
        home = std::make_unique<NoProgramsIn>(QDir(package.Root()).filePath("home"));
        ASSERT_TRUE(packageFolder->IsMounted() && home->IsMounted());
    }
    SilentInstallerRuns runs(package);
    const QString installDir = QDir(package.Root()).filePath("install");
    qint64 program = 0;
    const auto endLeftover = qScopeGuard([&] {
        if (program > 0 && ProcessIsRunning(program)) {
            ::kill(pid_t(program), SIGKILL);
        }
    });

    QString logs;
    const std::unique_ptr<QProcess> installer =
        runs.Start(runs.ActionArguments("install", productId, productVersion, installDir), logs);
    ASSERT_TRUE(installer->waitForStarted());
    const QRegularExpression told("The run waits: the program '[^']*/after\\.sh' \\(process (\\d+)\\) is stopped "
                                  "and the run goes on once it is continued");
    QString console;
    QRegularExpressionMatch line;
    // Told within seconds; the program's time limit is two hours.
    const QDeadlineTimer deadline(60000);
    while (!(line = told.match(console)).hasMatch() && installer->state() != QProcess::NotRunning &&
           !deadline.hasExpired()) {
        installer->waitForReadyRead(1000);
        console += QString::fromUtf8(installer->readAllStandardOutput());
    }
    ASSERT_TRUE(line.hasMatch()) << "the console tells what the run waits on: " << console.toStdString();
    program = ReadFile(pidFile).trimmed().toLongLong();
    EXPECT_EQ(line.captured(1).toLongLong(), program);
    ASSERT_EQ(::kill(pid_t(program), SIGCONT), 0);

    const TestRunResult ended = FinishRun(*installer, 120000);
    console += ended.standardOutput;
    EXPECT_EQ(ended.exitCode, 0) << console.toStdString() << ended.standardError.toStdString();
    EXPECT_EQ(console.count(told), 1) << "said once: " << console.toStdString();
    EXPECT_TRUE(InstallerLogTexts({logs}).join('\n').contains(told)) << "the installer's log says it too";
    EXPECT_TRUE(InstallerLogTexts({logs}).join('\n').contains(
        QRegularExpression(QString("The program \\(process %1\\) of the back end \\(process \\d+\\) is no longer "
                                   "stopped\\.")
                               .arg(program))))
        << "and that the wait is over";
    EXPECT_TRUE(BackEndLogText(logs).contains("went on after the stop"));
    // The back end's own line names the package's file, and the open file
    // it runs from (what the process list shows).
    EXPECT_TRUE(BackEndLogText(logs).contains(
        QRegularExpression(QString("The program '[^']*/after\\.sh' \\(process %1\\) is stopped by SIGSTOP; the run "
                                   "waits until it is continued or its time limit is reached\\. It runs from the "
                                   "checked file '/proc/\\d+/fd/\\d+'\\.")
                               .arg(program))))
        << BackEndLogText(logs).toStdString();
    EXPECT_EQ(FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")),
              InstalledNames({coreId, docsId, pluginsId}));
}

INSTANTIATE_TEST_SUITE_P(Programs, StoppedBySigstop,
                         ::testing::Values(WhereItRuns{"InPlace", false}, WhereItRuns{"FromACopy", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace stopped_program_test
}  // namespace ZolvaInstaller::Testing
