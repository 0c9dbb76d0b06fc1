// Ctrl-C in the terminal of a silent download-only run while the server
// holds a payload: the run says the download stops and what it keeps, not
// that what it installed is removed again, and ends with the Cancel code;
// what arrived stays in the download folder.
#include "tests/installer/bootstrapper_package.h"
#include "tests/installer/installer_runs.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/temp_tree.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>

#include <signal.h>

namespace ZolvaInstaller::Testing {
namespace silent_download_cancel_test {
namespace {

using namespace OfflineProduct;

// The package folder keeps its manifests but not its payloads, so a run on it has to fetch those
// from the test server and can be caught in the middle of a download.
class SilentDownloadCancel : public ::testing::Test {
protected:
    SilentDownloadCancel()
    {
        // Serving comes before the payloads are deleted from the folder; from then on only the
        // server can supply them.
        ServePackageFolder(server, package);
        server.Serve(bootstrapperPath.toUtf8(), ReadFile(package.BootstrapperArchivePath()));
        RemovePayloadsFromPackage(package);
    }

    // Declaration order matters: the package description embeds the server's URL, and the runs and
    // the download folder are both built from the package.
    HttpTestServer server;
    TestPackage package{WithBootstrapper(Description(server.Url("")), server.Url(""))};
    SilentInstallerRuns runs{package};
    QString downloads = QDir(package.Root()).filePath("downloads");
};

TEST_F(SilentDownloadCancel, CtrlCWhileAPayloadIsHeldSaysTheDownloadStopsAndWhatItKeeps)
{
    // Used both to place the fault and to recognise the request, so it has to equal the request
    // target exactly.
    const QByteArray held = ("/package/" + package.PayloadUrlPath(coreId, "core.zip")).toUtf8();
    // With zero bytes let through, core.zip cannot complete, and the signal below is sure to meet
    // an unfinished download.
    server.AddFault(held, HttpFault::Make(HttpFault::Kind::StallAfter, 0, 0));
    // Needed before the start: the negative id passed to kill names a process group, which exists
    // only if the installer leads its own.
    runs.RunInOwnProcessGroup();
    QString logs;
    const std::unique_ptr<QProcess> download = runs.Start(
        runs.ActionArguments("downloadonly", productId, productVersion) +
            QStringList{"--package-path", package.PackageFolder(), "--download-dir", downloads},
        logs);
    ASSERT_TRUE(download->waitForStarted());
    // An early exit of the installer also ends the wait, so a failed start does not use up the
    // whole timeout.
    const bool requested = WaitUntil(
        [&] {
            const QList<HttpRequestRecord> requests = server.Requests("GET");
            return download->state() == QProcess::NotRunning ||
                   std::any_of(requests.begin(), requests.end(),
                               [&](const HttpRequestRecord& request) { return request.target == held; });
        },
        120000);
    // The wait succeeds on an exit too, hence the second look at the state. It also protects the
    // kill: a finished QProcess has process id 0, and kill(0) would interrupt the test's own
    // group.
    ASSERT_TRUE(requested && download->state() != QProcess::NotRunning) << "the download never asked for the payload";
    // Ctrl-C: the terminal signals its whole foreground group.
    ASSERT_EQ(::kill(-static_cast<pid_t>(download->processId()), SIGINT), 0);
    const TestRunResult result = FinishRun(*download);
    EXPECT_EQ(result.exitCode, 2) << result.standardOutput.toStdString() << result.standardError.toStdString();
    EXPECT_TRUE(result.standardOutput.contains("Cancelling: the download stops; the files downloaded so far stay in "
                                               "the download folder."))
        << result.standardOutput.toStdString();
    EXPECT_TRUE(result.standardOutput.contains("The download was cancelled: the files downloaded so far stay in the "
                                               "download folder, but the offline package is not complete."))
        << result.standardOutput.toStdString();
    // Not the installation's words: a download installs nothing that could
    // be removed again.
    EXPECT_FALSE(result.standardOutput.contains("what this run installed is removed again"))
        << result.standardOutput.toStdString();
    EXPECT_FALSE(result.standardOutput.contains("nothing of it remains installed"))
        << result.standardOutput.toStdString();
    // The log has to close with the same code 2 that the process returned.
    EXPECT_TRUE(InstallerLogTexts({logs}).join('\n').contains(InstallerClosingLine(2)));
    const QStringList kept = FilesBelow(downloads);
    EXPECT_TRUE(kept.contains(QRegularExpression(".*/zolva\\.studio,v=2024\\.1/manifest\\.json$")))
        << kept.join(' ').toStdString();
    EXPECT_FALSE(kept.contains(QRegularExpression(".*/core\\.zip$"))) << kept.join(' ').toStdString();
}

} // namespace
} // namespace silent_download_cancel_test
} // namespace ZolvaInstaller::Testing
