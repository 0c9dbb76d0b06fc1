// An update's bootstrapper that starts its installer at once, while the
// installer that started the update is still ending: the new installer is
// not refused for the old one's lock, and the old one leaves nothing of the
// unpacked bootstrapper in its log folder.
#include "tests/installer/update_channel_package.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_update_site.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>


namespace ZolvaInstaller::Testing {
namespace update_started_installer_test {
namespace {

using namespace OfflineProduct;

class UpdateStartedInstaller : public ::testing::Test {
protected:
    UpdateStartedInstaller() { ServePackageFolder(server, package); }

    void SetUp() override
    {
        const SilentRunResult installed = runs.Run(runs.ActionArguments("install", productId, productVersion, installDir));
        ASSERT_EQ(installed.exitCode, 0) << Described(installed);
    }

    // A bootstrapper that, the moment it runs, notes whether the installer
    // lock is free, then runs the installer of this package on a repair of
    // the installed product and notes its exit code.
    QByteArray Bundle()
    {
        const QString lock = QFileInfo(RunDatabaseFile(package)).absolutePath() + "/.installer_lock_file";
        const QByteArray script =
            QString("#!/bin/sh\n"
                    "if flock -n -x '%1' true; then echo free > '%2.lock'; else echo held > '%2.lock'; fi\n"
                    "'%3' --silent --action repair --product-id '%4' --product-ver '%5' --log-dir '%6' "
                    "> '%2.out' 2>&1\n"
                    "echo $? > '%2.part' && mv '%2.part' '%2'\n")
                .arg(lock, marker, package.InstallerProgram(), productId, productVersion, scratch.Join("repair-logs"))
                .toUtf8();
        return BootstrapperArchive(site, scratch.Path(), script);
    }

    TempTree scratch;
    QString marker = scratch.Join("bootstrapper-ended");
    HttpTestServer server;
    TestUpdateSite site{server};
    TestPackage package{WithUpdateChannel(server)};
    SilentInstallerRuns runs{package};
    QString installDir = QDir(package.Root()).filePath("install");
};

// The update's folder in the run's log folder goes once the bootstrapper
// runs; the run's logs stay.
TEST_F(UpdateStartedInstaller, IsNotRefusedForTheLockOfTheInstallerThatStartedIt)
{
    PublishUpdate(site, package, Bundle());
    const SilentRunResult update = runs.Run(runs.ActionArguments("update", productId, productVersion));
    ASSERT_EQ(update.exitCode, 0) << Described(update);
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(marker); }, 120000)) << Described(update);
    const QString output = QString::fromUtf8(ReadFile(marker + ".out"));
    EXPECT_EQ(QString::fromUtf8(ReadFile(marker + ".lock")).trimmed(), "free");
    EXPECT_EQ(QString::fromUtf8(ReadFile(marker)).trimmed(), "0") << output.toStdString();
    EXPECT_FALSE(output.contains("Another installer is running")) << output.toStdString();

    EXPECT_FALSE(update.mainLog.isEmpty());
    EXPECT_TRUE(QFile::exists(update.mainLog));
    const QStringList left = FilesBelow(update.logFolder).filter(QRegularExpression("(^|/)bootstrapper|,v=2024\\.2"));
    EXPECT_EQ(left, QStringList()) << Described(update);
}

} // namespace
} // namespace update_started_installer_test
} // namespace ZolvaInstaller::Testing
