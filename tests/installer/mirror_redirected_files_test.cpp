// What a redirected file costs the mirror: every file the installer fetches
// (the payloads in ranges, a manifest the package folder lacks and its
// signature one by one, the files of the update check and the update's
// archive) sits behind a redirect, and each address is asked for once, each
// range once, before the run completes as it would without the redirects.
#include "tests/installer/mirror_package.h"
#include "tests/installer/update_channel_package.h"
#include "tests/support/test_update_site.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {
namespace mirror_redirected_files_test {
namespace {

using namespace OfflineProduct;

// Serves `content` at "/moved<route>" and redirects `route` there.
void Redirect(HttpTestServer& server, const QByteArray& route, const QByteArray& content)
{
    server.Serve("/moved" + route, content);
    server.AddFault(route, HttpFault::RedirectTo("/moved" + route, 302).ForMethod("GET"));
}

// How many GETs asked for each address with each range (none for a whole
// file).
QMap<QByteArray, int> GetsByTargetAndRange(const HttpTestServer& server)
{
    QMap<QByteArray, int> asked;
    for (const HttpRequestRecord& request : server.Requests("GET")) {
        ++asked[request.target + " " + request.Header("range")];
    }
    return asked;
}

// The addresses and ranges asked for more than once.
QStringList AskedAgain(const QMap<QByteArray, int>& asked)
{
    QStringList again;
    for (auto it = asked.cbegin(); it != asked.cend(); ++it) {
        if (it.value() != 1) {
            again << QString("%1 asked %2 times").arg(QString::fromUtf8(it.key())).arg(it.value());
        }
    }
    return again;
}

// Whether `route` was asked for at its address and where it was sent.
bool AskedAtBothAddresses(const QMap<QByteArray, int>& asked, const QByteArray& route)
{
    bool first = false;
    bool moved = false;
    for (auto it = asked.cbegin(); it != asked.cend(); ++it) {
        first = first || it.key().startsWith(route + " ");
        moved = moved || it.key().startsWith("/moved" + route + " ");
    }
    return first && moved;
}

class MirrorRedirectedFiles : public MirrorPackage {};

TEST_F(MirrorRedirectedFiles, AnInstallAsksForEachAddressOnce)
{
    const QString manifest = package.ManifestPath(docsId);
    RemovePayloadsFromPackage(package);
    ASSERT_TRUE(QFile::remove(manifest));
    ASSERT_TRUE(QFile::remove(manifest + ".sig"));
    for (auto file = signedFiles.cbegin(); file != signedFiles.cend(); ++file) {
        Redirect(server, file.key(), file.value());
    }

    const SilentRunResult install = runs.Run(InstallArguments());
    ASSERT_EQ(install.exitCode, 0) << Described(install);
    EXPECT_EQ(Installed(), InstalledNames({coreId, docsId, pluginsId})) << Described(install);
    const QMap<QByteArray, int> asked = GetsByTargetAndRange(server);
    EXPECT_EQ(AskedAgain(asked), QStringList()) << Described(install);
    for (const QString& fetched : {package.PayloadPath(coreId, "core.zip"), manifest, manifest + ".sig"}) {
        EXPECT_TRUE(AskedAtBothAddresses(asked, Route(fetched))) << Route(fetched).constData();
    }
    EXPECT_TRUE(AwaitSelfRemovals({install.logFolder}));
}

TEST(MirrorRedirectedUpdate, AnUpdateAsksForEachAddressOnce)
{
    HttpTestServer server;
    TestUpdateSite site{server};
    TestPackage package{WithUpdateChannel(server)};
    SilentInstallerRuns runs{package};
    ServePackageFolder(server, package);
    const QByteArray archive = "an archive that is not one";
    const PublishedUpdate published = PublishUpdate(site, package, archive);
    const SilentRunResult install =
        runs.Run(runs.ActionArguments("install", productId, productVersion, QDir(package.Root()).filePath("install")));
    ASSERT_EQ(install.exitCode, 0) << Described(install);
    server.ClearRequests();
    QMap<QByteArray, QByteArray> updateFiles{{"/update/bootstrapper.zip", archive}};
    for (const TestServedManifest& manifest : {published.channel, published.package}) {
        updateFiles.insert(manifest.path.toUtf8(), manifest.content);
        updateFiles.insert(manifest.path.toUtf8() + ".sig", manifest.signature);
    }
    for (auto file = updateFiles.cbegin(); file != updateFiles.cend(); ++file) {
        Redirect(server, file.key(), file.value());
    }

    const SilentRunResult update = runs.Run(runs.ActionArguments("update", productId, productVersion));
    // The archive is no archive: the update stops after its download.
    EXPECT_TRUE(update.standardOutput.contains("Downloading the update...")) << Described(update);
    const QMap<QByteArray, int> asked = GetsByTargetAndRange(server);
    EXPECT_EQ(AskedAgain(asked), QStringList()) << Described(update);
    for (auto file = updateFiles.cbegin(); file != updateFiles.cend(); ++file) {
        EXPECT_TRUE(AskedAtBothAddresses(asked, file.key())) << file.key().constData() << Described(update);
    }
}

} // namespace
} // namespace mirror_redirected_files_test
} // namespace ZolvaInstaller::Testing
