// What an update run makes of a server that cuts a file of the check off
// mid-way (the connection closes after half of it): the check fails, the
// message names the file, the address it came from and how many bytes
// arrived, nothing of it is used, and the next run, the server put right,
// finds the update.
#include "tests/installer/installer_runs.h"
#include "tests/installer/update_channel_package.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/test_update_site.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {
namespace mirror_update_check_cut_off_test {
namespace {

using namespace OfflineProduct;

// The fixture publishes an update and keeps the right bytes of the two manifests and their
// signature files by server path, so that a test can work out how much of a file will arrive. The
// test installs the product, makes the server drop the connection halfway through one file, and
// expects the update run to fail with that exact byte count. It then clears the fault and expects
// the same command to reach the download of the update. The product has to be installed before the
// first update run.
class MirrorUpdateCheckCutOff : public ::testing::TestWithParam<const char*> {
protected:
    MirrorUpdateCheckCutOff()
    {
        ServePackageFolder(server, package);
        const PublishedUpdate published = PublishUpdate(site, package, "an archive that is not one");
        // Each manifest gives two entries, its own path and that path with ".sig", which is how a
        // test parameter can name a signature file directly.
        for (const TestServedManifest& manifest : {published.channel, published.package}) {
            served.insert(manifest.path, manifest.content);
            served.insert(manifest.path + ".sig", manifest.signature);
        }
    }

    HttpTestServer server;
    TestUpdateSite site{server};
    TestPackage package{WithUpdateChannel(server)};
    SilentInstallerRuns runs{package};
    QHash<QString, QByteArray> served;
};

TEST_P(MirrorUpdateCheckCutOff, TheCheckFailsNamingTheAddressAndWhatArrived)
{
    const QString path = GetParam();
    const SilentRunResult install =
        runs.Run(runs.ActionArguments("install", productId, productVersion, QDir(package.Root()).filePath("install")));
    ASSERT_EQ(install.exitCode, 0) << Described(install);

    // Whole-number division: of a file of 501 bytes 250 arrive, and the message must then say
    // "(250 bytes arrived)". The path must be one of the keys filled in the constructor, or the
    // size would be 0.
    const qint64 half = served.value(path).size() / 2;
    // Set without a limit on its uses, so that trying again within the same run does not get the
    // whole file.
    server.AddFault(path.toUtf8(), HttpFault::Make(HttpFault::Kind::DropAfter, half));
    const SilentRunResult refused = runs.Run(runs.ActionArguments("update", productId, productVersion));
    EXPECT_EQ(refused.exitCode, 1) << Described(refused);
    EXPECT_TRUE(refused.standardError.contains("The check for updates failed.")) << Described(refused);
    EXPECT_TRUE(refused.standardError.contains(QString("The file %1 could not be downloaded from %2 (%3 bytes "
                                                       "arrived): the check cannot use it.")
                                                   .arg(QFileInfo(path).fileName(), server.Url(path))
                                                   .arg(half)))
        << Described(refused);
    EXPECT_FALSE(refused.standardOutput.contains("Downloading the update")) << Described(refused);
    // The console could stay silent about a download that did happen, so the server's own record
    // is checked for the archive as well.
    for (const HttpRequestRecord& request : server.Requests("GET")) {
        EXPECT_NE(request.target, "/update/bootstrapper.zip") << "the update went on with half a file";
    }

    server.ClearFaults();
    const SilentRunResult next = runs.Run(runs.ActionArguments("update", productId, productVersion));
    EXPECT_TRUE(next.standardOutput.contains("Downloading the update...")) << Described(next);
}

INSTANTIATE_TEST_SUITE_P(Files, MirrorUpdateCheckCutOff,
                         ::testing::Values("/update/channel.json", "/update/packagemanifest.json.sig"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // GoogleTest allows no dots in test names, so
                             // "packagemanifest.json.sig" becomes "packagemanifest_json_sig".
                             return QFileInfo(info.param).fileName().replace('.', '_').toStdString();
                         });

} // namespace
} // namespace mirror_update_check_cut_off_test
} // namespace ZolvaInstaller::Testing
