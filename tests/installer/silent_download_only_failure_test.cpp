// A silent download-only run whose payload the server refuses: the run fails
// naming the file, its closing lines speak of the download (what arrived
// stays in the download folder), never of an installation, and the next run,
// once the server serves the file, completes the download.
#include "tests/installer/installer_runs.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {
namespace silent_download_only_failure_test {
namespace {

using namespace OfflineProduct;

const QString bootstrapperPath = "/bootstrapper/bootstrapper.zip";

TestPackageDescription WithBootstrapper(TestPackageDescription description, const QString& serverUrl)
{
    TestBootstrapper bootstrapper;
    bootstrapper.url = serverUrl + bootstrapperPath;
    bootstrapper.files = {{"install.sh", "#!/bin/sh\nexit 0\n", true}};
    description.bootstrapper = bootstrapper;
    return description;
}

class SilentDownloadOnlyFailure : public ::testing::Test {
protected:
    SilentDownloadOnlyFailure()
    {
        ServePackageFolder(server, package);
        server.Serve(bootstrapperPath.toUtf8(), ReadFile(package.BootstrapperArchivePath()));
        signedPlugins = ReadFile(package.PayloadPath(pluginsId, "plugins.cup"));
        RemovePayloadsFromPackage(package);
    }

    SilentRunResult Download() const
    {
        return runs.Run(runs.ActionArguments("downloadonly", productId, productVersion) +
                        QStringList{"--package-path", package.PackageFolder(), "--download-dir", downloads});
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

    const SilentRunResult failed = Download();
    EXPECT_EQ(failed.exitCode, 1) << Described(failed);
    EXPECT_TRUE(failed.standardError.contains("plugins.cup")) << Described(failed);
    EXPECT_TRUE(failed.standardOutput.contains("The download stops: the files downloaded so far stay in the "
                                               "download folder; undoing the preparations of the run..."))
        << Described(failed);
    EXPECT_FALSE(failed.standardOutput.contains("Nothing was installed yet")) << Described(failed);
    // What the line says: what arrived is there.
    const QStringList kept = FilesBelow(downloads);
    EXPECT_TRUE(kept.contains(QRegularExpression(".*/core\\.zip$"))) << kept.join(' ').toStdString();
    EXPECT_FALSE(kept.contains(QRegularExpression(".*/plugins\\.cup$"))) << kept.join(' ').toStdString();

    server.Serve(route, signedPlugins);
    const SilentRunResult again = Download();
    EXPECT_EQ(again.exitCode, 0) << Described(again);
    EXPECT_TRUE(FilesBelow(downloads).contains(QRegularExpression(".*/plugins\\.cup$")))
        << FilesBelow(downloads).join(' ').toStdString();
}

} // namespace
} // namespace silent_download_only_failure_test
} // namespace ZolvaInstaller::Testing
