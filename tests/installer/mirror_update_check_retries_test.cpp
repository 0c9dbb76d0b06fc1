// What an update run tells while its check meets a server that fails: a
// file of the check cut off once is tried again, and the console says why
// and when before the wait, then the check goes on; a server that cannot be
// reached at all is told once, as such, not file by file.
#include "tests/installer/installer_runs.h"
#include "tests/installer/update_channel_package.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_update_site.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace ZolvaInstaller::Testing {
namespace mirror_update_check_retries_test {
namespace {

using namespace OfflineProduct;

class MirrorUpdateCheckRetries : public ::testing::Test {
protected:
    MirrorUpdateCheckRetries()
    {
        ServePackageFolder(server, package);
        const PublishedUpdate published = PublishUpdate(site, package, "an archive that is not one");
        for (const TestServedManifest& manifest : {published.channel, published.package}) {
            served.insert(manifest.path, manifest.content);
            served.insert(manifest.path + ".sig", manifest.signature);
        }
    }

    void Install()
    {
        const SilentRunResult install = runs.Run(
            runs.ActionArguments("install", productId, productVersion, QDir(package.Root()).filePath("install")));
        ASSERT_EQ(install.exitCode, 0) << Described(install);
    }

    HttpTestServer server;
    TestUpdateSite site{server};
    TestPackage package{WithUpdateChannel(server)};
    SilentInstallerRuns runs{package};
    QHash<QString, QByteArray> served;
    TempTree console;
};

// A file of the check cut off once: before the wait the console says why
// it failed and when it is tried again, the second try gets it and the
// update goes on.
TEST_F(MirrorUpdateCheckRetries, ACutOffFileIsTriedAgainSayingWhyAndWhen)
{
    ASSERT_NO_FATAL_FAILURE(Install());
    const qint64 half = served.value("/update/channel.json").size() / 2;
    server.AddFault("/update/channel.json", HttpFault::Make(HttpFault::Kind::DropAfter, half).ForMethod("GET").Times(1));
    // Both streams in one file, in the order they were written.
    const QString consoleFile = console.Join("console.txt");
    const int written = ::open(QFile::encodeName(consoleFile).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(written, 0);
    runs.WriteOutputTo(written);
    const SilentRunResult update = runs.Run(runs.ActionArguments("update", productId, productVersion));
    runs.WriteOutputTo(-1);
    ::close(written);
    const QString shown = QString::fromUtf8(ReadFile(consoleFile));
    const QRegularExpression told(QString("\\nThe download from 127\\.0\\.0\\.1:%1 failed: [^\\n]+\\n"
                                          "The download of channel\\.json failed: try 2 of 3 in \\d+ s\\.\\n")
                                      .arg(server.Port()));
    EXPECT_TRUE(told.match(shown).hasMatch()) << shown.toStdString() << Described(update);
    EXPECT_FALSE(shown.contains("try 3 of")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Downloading the update...")) << shown.toStdString();
    int channelFetches = 0;
    for (const HttpRequestRecord& request : server.Requests("GET")) {
        channelFetches += request.target == "/update/channel.json" ? 1 : 0;
    }
    EXPECT_GE(channelFetches, 2) << "the file was asked for again";
}

// The server goes away while the check waits to try its cut-off files
// again: the tries that follow cannot reach it, and the user reads that
// once, as such, not a line of "0 bytes arrived" for each file. Once the
// server is back the same command finds the update.
TEST_F(MirrorUpdateCheckRetries, AServerGoneDuringTheWaitIsToldOnceAsNotReached)
{
    ASSERT_NO_FATAL_FAILURE(Install());
    for (const char* path : {"/update/channel.json", "/update/channel.json.sig"}) {
        server.AddFault(path, HttpFault::Make(HttpFault::Kind::DropAfter, 8).ForMethod("GET"));
    }
    QString logFolder;
    const std::unique_ptr<QProcess> installer =
        runs.Start(runs.ActionArguments("update", productId, productVersion), logFolder);
    ASSERT_TRUE(installer->waitForStarted());
    QByteArray seen;
    WaitUntil(
        [&] {
            installer->waitForReadyRead(100);
            seen += installer->readAllStandardOutput();
            return seen.contains("try 2 of 3") || installer->state() == QProcess::NotRunning;
        },
        60000);
    ASSERT_TRUE(seen.contains("try 2 of 3")) << seen.toStdString();
    server.StopListening();
    const SilentRunResult refused = SilentInstallerRuns::Finish(*installer, logFolder);
    EXPECT_EQ(refused.exitCode, 1) << Described(refused);
    const QString unreachable = QString("The server 127.0.0.1:%1 cannot be reached: Connection refused. Check the "
                                        "network connection and the proxy settings.")
                                    .arg(server.Port());
    // Told before the last try, and once in the summary of the failure.
    const qsizetype summary = refused.standardError.indexOf("The check for updates failed.");
    ASSERT_GE(summary, 0) << Described(refused);
    EXPECT_EQ(refused.standardError.mid(summary).count(unreachable), 1) << Described(refused);
    EXPECT_FALSE(refused.standardError.contains("bytes arrived)")) << Described(refused);
    EXPECT_FALSE(refused.standardError.contains("failed: Connection refused")) << Described(refused);

    server.Listen();
    server.ClearFaults();
    const SilentRunResult next = runs.Run(runs.ActionArguments("update", productId, productVersion));
    EXPECT_TRUE(next.standardOutput.contains("Downloading the update...")) << Described(next);
}

} // namespace
} // namespace mirror_update_check_retries_test
} // namespace ZolvaInstaller::Testing
