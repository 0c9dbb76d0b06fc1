// A silent download-only run whose payload the server refuses: the run fails
// naming the file, its closing lines speak of the download (what arrived
// stays in the download folder), never of an installation, and the next run,
// once the server serves the file, completes the download.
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

#include <memory>

namespace ZolvaInstaller::Testing {
namespace silent_download_only_failure_test {
namespace {

using namespace OfflineProduct;

class SilentDownloadOnlyFailure : public ::testing::Test {
protected:
    SilentDownloadOnlyFailure()
    {
        ServePackageFolder(server, package);
        server.Serve(bootstrapperPath.toUtf8(), ReadFile(package.BootstrapperArchivePath()));
        signedPlugins = ReadFile(package.PayloadPath(pluginsId, "plugins.cup"));
        RemovePayloadsFromPackage(package);
    }

    QStringList DownloadArguments() const
    {
        return runs.ActionArguments("downloadonly", productId, productVersion) +
               QStringList{"--package-path", package.PackageFolder(), "--download-dir", downloads};
    }

    HttpTestServer server;
    TestPackage package{WithBootstrapper(Description(server.Url("")), server.Url(""))};
    SilentInstallerRuns runs{package};
    QString downloads = QDir(package.Root()).filePath("downloads");
    QByteArray signedPlugins;
};

TEST_F(SilentDownloadOnlyFailure, SpeaksOfTheDownloadAndTheNextRunCompletesIt)
{
    const QByteArray route = ("/package/" + package.PayloadUrlPath(pluginsId, "plugins.cup")).toUtf8();
    ASSERT_FALSE(signedPlugins.isEmpty());
    QByteArray changed = signedPlugins;
    changed[changed.size() / 2] = char(changed[changed.size() / 2] ^ 0x01);
    server.Serve(route, changed);
    // Held until the other files have arrived, so that there is something
    // the line can speak of.
    server.AddFault(route, HttpFault::Make(HttpFault::Kind::StallBeforeHeaders, 0, 0).ForMethod("GET").Times(1));

    QString logFolder;
    const std::unique_ptr<QProcess> download = runs.Start(DownloadArguments(), logFolder);
    const auto arrived = [&] {
        const QStringList files = FilesBelow(downloads);
        return files.contains(QRegularExpression(".*/core\\.zip$")) &&
               files.contains(QRegularExpression(".*/docs\\.tgz$"));
    };
    EXPECT_TRUE(WaitUntil([&] { return (arrived() && server.StalledCount() > 0) ||
                                       download->state() == QProcess::NotRunning; },
                          120000));
    server.ReleaseStalls();
    const SilentRunResult failed = SilentInstallerRuns::Finish(*download, logFolder);
    EXPECT_EQ(failed.exitCode, 1) << Described(failed);
    EXPECT_TRUE(failed.standardError.contains("plugins.cup")) << Described(failed);
    EXPECT_TRUE(failed.standardOutput.contains("The download stops: the files downloaded so far stay in the "
                                               "download folder; undoing the preparations of the run..."))
        << Described(failed);
    EXPECT_FALSE(failed.standardOutput.contains("Nothing was installed yet")) << Described(failed);
    // What the line says: what arrived is there.
    EXPECT_TRUE(arrived()) << FilesBelow(downloads).join(' ').toStdString();
    const QStringList kept = FilesBelow(downloads);
    EXPECT_FALSE(kept.contains(QRegularExpression(".*/plugins\\.cup$"))) << kept.join(' ').toStdString();

    server.ClearFaults();
    server.Serve(route, signedPlugins);
    const SilentRunResult again = runs.Run(DownloadArguments());
    EXPECT_EQ(again.exitCode, 0) << Described(again);
    EXPECT_TRUE(FilesBelow(downloads).contains(QRegularExpression(".*/plugins\\.cup$")))
        << FilesBelow(downloads).join(' ').toStdString();
}

} // namespace
} // namespace silent_download_only_failure_test
} // namespace ZolvaInstaller::Testing
