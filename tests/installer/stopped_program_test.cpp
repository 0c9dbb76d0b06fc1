// A package's program that stops itself with a terminal's stop signal
// (SIGTSTP, SIGTTIN, SIGTTOU) runs without a terminal, so nothing would
// continue it: the back end continues it, and the run does not wait for the
// program's whole time limit. The log says so.
#include "tests/installer/installer_runs.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <signal.h>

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
        EXPECT_TRUE(backEndLog.contains(QRegularExpression(QString("The program '[^']*' \\(process \\d+\\) was stopped by "
                                                                   "SIG%1 and is continued")
                                                               .arg(stop))))
            << "the log tells of the stop";
        EXPECT_EQ(FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")),
                  InstalledNames({coreId, docsId, pluginsId}));
    }
}

}  // namespace
}  // namespace stopped_program_test
}  // namespace ZolvaInstaller::Testing
