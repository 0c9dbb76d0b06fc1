// What an update run makes of a server that sends its bytes far apart. One
// that is slow but keeps up the pace the run asks for (16 KiB every 30 s)
// is waited for past that window, to the end of the file. One that falls
// below the pace is cut off once the window has passed: the run does not
// hang for ever, and the user reads why it gave up. The update's archive
// (a single file) and a file of the check (a batch, tried again after the
// wait) alike.
#include "tests/installer/installer_runs.h"
#include "tests/installer/update_channel_package.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_update_site.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace ZolvaInstaller::Testing {
namespace mirror_trickle_test {
namespace {

using namespace OfflineProduct;

// What the check's files and the update's archive must gain in each window.
constexpr int paceBytes = 16 * 1024;
constexpr int paceWindowMs = 30000;

class MirrorTrickle : public ::testing::Test {
protected:
    void Publish(const QByteArray& archiveBytes)
    {
        ServePackageFolder(server, package);
        published = PublishUpdate(site, package, archiveBytes);
        const SilentRunResult install =
            runs.Run(runs.ActionArguments("install", productId, productVersion, installDir));
        ASSERT_EQ(install.exitCode, 0) << Described(install);
        installed = Installed();
    }

    QStringList Installed() const { return FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")); }

    QString PaceText() const
    {
        return QString("The download from 127.0.0.1:%1 failed: fewer than %2 bytes arrived in %3 seconds.")
            .arg(server.Port())
            .arg(paceBytes)
            .arg(paceWindowMs / 1000);
    }

    HttpTestServer server;
    TestUpdateSite site{server};
    TestPackage package{WithUpdateChannel(server)};
    SilentInstallerRuns runs{package};
    QString installDir = QDir(package.Root()).filePath("install");
    PublishedUpdate published;
    QStringList installed;
    TempTree console;
};

// 64 KiB at 2 KiB a second: past the first window with more than the pace
// asks, so the archive arrives whole (it is no archive, which the run then
// says, having checked its bytes).
TEST_F(MirrorTrickle, ASlowButLiveServerIsWaitedForToTheEnd)
{
    ASSERT_NO_FATAL_FAILURE(Publish(QByteArray(64 * 1024, 'z')));
    server.AddFault("/update/bootstrapper.zip", HttpFault::Make(HttpFault::Kind::Drip, 2048, 1000).ForMethod("GET"));

    QElapsedTimer took;
    took.start();
    const SilentRunResult update = runs.Run(runs.ActionArguments("update", productId, productVersion));
    EXPECT_GT(took.elapsed(), paceWindowMs) << "the archive came faster than it was sent";
    EXPECT_TRUE(update.standardError.contains("matches its checksum but cannot be unpacked")) << Described(update);
    EXPECT_FALSE(update.standardError.contains("fewer than")) << Described(update);
    EXPECT_EQ(Installed(), installed);
}

// 256 bytes a second: cut off when the first window ends, told as such,
// nothing of the update started and no part of the archive kept.
TEST_F(MirrorTrickle, AnArchiveBelowThePaceIsCutOffSayingWhy)
{
    ASSERT_NO_FATAL_FAILURE(Publish(QByteArray(64 * 1024, 'z')));
    server.AddFault("/update/bootstrapper.zip", HttpFault::Make(HttpFault::Kind::Drip, 256, 1000).ForMethod("GET"));

    const SilentRunResult update = runs.Run(runs.ActionArguments("update", productId, productVersion));
    EXPECT_EQ(update.exitCode, 1) << Described(update);
    EXPECT_TRUE(update.standardError.contains(PaceText())) << Described(update);
    EXPECT_TRUE(update.standardError.contains("The update did not complete.")) << Described(update);
    EXPECT_FALSE(update.mainLog.contains("<ProductUpdateChecker::InstallUpdate> launching")) << Described(update);
    EXPECT_EQ(Installed(), installed);
    const QStringList parts = FilesBelow(package.Home()).filter(QRegularExpression("bootstrapper\\.zip"));
    EXPECT_EQ(parts, QStringList()) << parts.join('\n').toStdString();
}

// A file of the check below the pace: cut off when the window ends, the
// reason told before the retry line; the next try gets the file at the
// server's usual speed and the check goes on to the update.
TEST_F(MirrorTrickle, AFileOfTheCheckBelowThePaceIsTriedAgainSayingWhy)
{
    ASSERT_NO_FATAL_FAILURE(Publish("an archive that is not one"));
    server.AddFault("/update/channel.json", HttpFault::Make(HttpFault::Kind::Drip, 8, 1000).ForMethod("GET").Times(1));
    // Both streams in one file, in the order they were written.
    const QString consoleFile = console.Join("console.txt");
    const int written = ::open(QFile::encodeName(consoleFile).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(written, 0);
    runs.WriteOutputTo(written);
    const SilentRunResult update = runs.Run(runs.ActionArguments("update", productId, productVersion));
    runs.WriteOutputTo(-1);
    ::close(written);
    const QString shown = QString::fromUtf8(ReadFile(consoleFile));
    EXPECT_TRUE(shown.contains(PaceText() + "\nThe download of channel.json failed: try 2 of 3 in "))
        << shown.toStdString() << Described(update);
    EXPECT_FALSE(shown.contains("try 3 of")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Downloading the update...")) << shown.toStdString();
}

} // namespace
} // namespace mirror_trickle_test
} // namespace ZolvaInstaller::Testing
