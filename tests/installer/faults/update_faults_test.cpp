// A product update that meets a full disk where it downloads, or a cache
// database another program holds locked: the update fails saying which
// volume or database, nothing installed is lost or unregistered, nothing of
// the update is started, and once there is room (the lock is gone) the same
// command starts the update. A read-only log folder does not stop it.
#include "tests/installer/update_channel_package.h"
#include "tests/support/archive_builder.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/random_bytes.h"
#include "tests/support/read_only_folder.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/small_tmpfs.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_update_site.h"
#include "tests/support/wait_until.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

#include <sys/mount.h>

namespace ZolvaInstaller::Testing {
namespace update_faults_test {
namespace {

using namespace OfflineProduct;

class UpdateFaults : public ::testing::Test {
protected:
    UpdateFaults() { ServePackageFolder(server, package); }

    void SetUp() override
    {
        PublishUpdate(site, package, Bundle());
        const SilentRunResult installed = runs.Run(runs.ActionArguments("install", productId, productVersion, installDir));
        ASSERT_EQ(installed.exitCode, 0) << Described(installed);
    }

    // The update's bootstrapper: a script that leaves a mark and ends, with
    // a megabyte that does not compress beside it.
    QByteArray Bundle()
    {
        const QByteArray script = QString("#!/bin/sh\nprintf started > '%1'\n").arg(marker).toUtf8();
        return BootstrapperArchive(site, scratch.Path(), script,
                                   {MakeMember("bootstrapper.app/Contents/MacOS/data", ArchiveMember::Kind::File,
                                               RandomBytes(1 << 20))});
    }

    QStringList Registered() const
    {
        return SqliteRows(RunDatabaseFile(package), "SELECT id FROM component ORDER BY id");
    }

    SilentRunResult Update() const { return runs.Run(runs.ActionArguments("update", productId, productVersion)); }

    // The same command, once the fault is gone, starts the update.
    void ExpectTheUpdateStarts() const
    {
        const SilentRunResult started = Update();
        EXPECT_EQ(started.exitCode, 0) << Described(started);
        EXPECT_TRUE(started.standardOutput.contains("The update was started.")) << Described(started);
        EXPECT_TRUE(WaitUntil([&] { return QFile::exists(marker); }, 60000)) << Described(started);
    }

    TempTree scratch;
    QString marker = scratch.Path() + "/bootstrapper-started";
    HttpTestServer server;
    TestUpdateSite site{server};
    TestPackage package{WithUpdateChannel(server)};
    SilentInstallerRuns runs{package};
    QString installDir = QDir(package.Root()).filePath("install");
};

TEST_F(UpdateFaults, AFullDiskWhereTheUpdateDownloadsIsNamed)
{
    // The update downloads beside the run's log.
    SmallTmpfs disk{4096};
    if (!disk.IsMounted()) {
        GTEST_SKIP() << "a small file system cannot be mounted here (needs root)";
    }
    ASSERT_EQ(::mount(disk.Path().toLocal8Bit().constData(), package.LogFolder().toLocal8Bit().constData(), nullptr,
                      MS_BIND, nullptr),
              0);
    const TreeSnapshot before = SnapshotTree(installDir);
    const QStringList rows = Registered();
    QFile filler(QDir(disk.Path()).filePath("filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    ASSERT_TRUE(filler.write(QByteArray(3 << 20, '\0')) == 3 << 20 && filler.flush());
    filler.close();

    const SilentRunResult failed = Update();
    EXPECT_EQ(failed.exitCode, 1) << Described(failed);
    EXPECT_TRUE(failed.standardError.contains("the volume mounted at '" + package.LogFolder() + "' is full"))
        << Described(failed);
    EXPECT_TRUE(failed.standardError.contains(
        "The update's archive bootstrapper.zip could not be downloaded from " + server.Url("/update/bootstrapper.zip")))
        << Described(failed);
    EXPECT_TRUE(failed.standardError.contains("The update did not complete.")) << Described(failed);
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_EQ(SnapshotTree(installDir), before);
    EXPECT_EQ(Registered(), rows);

    ASSERT_TRUE(QFile::remove(filler.fileName()));
    ExpectTheUpdateStarts();
    ::umount2(package.LogFolder().toLocal8Bit().constData(), MNT_DETACH);
}

TEST_F(UpdateFaults, ADatabaseAnotherProgramHoldsLockedIsNamed)
{
    const TreeSnapshot before = SnapshotTree(installDir);
    const QStringList rows = Registered();
    QProcess holder;
    holder.start(DATABASE_PROBE_PROGRAM, {"lock", RunDatabaseFile(package), "600000"});
    while (!holder.canReadLine() && holder.waitForReadyRead(30000)) {
    }
    ASSERT_EQ(QString::fromUtf8(holder.readLine()).trimmed(), "locked");

    const SilentRunResult failed = Update();
    holder.kill();
    holder.waitForFinished();
    EXPECT_EQ(failed.exitCode, 1) << Described(failed);
    EXPECT_TRUE(failed.standardError.contains("Another program holds the database '" + RunDatabaseFile(package) +
                                              "' locked. Try again once that program has ended."))
        << Described(failed);
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_EQ(SnapshotTree(installDir), before);
    EXPECT_EQ(Registered(), rows);

    ExpectTheUpdateStarts();
}

// A log folder on a read-only volume keeps no download of the update: it
// goes into a private folder elsewhere, and the update starts.
TEST_F(UpdateFaults, AReadOnlyLogFolderDoesNotStopIt)
{
    ReadOnlyFolder readOnly(package.LogFolder());
    if (!readOnly.IsReadOnly()) {
        GTEST_SKIP() << "the folder cannot be made read-only here";
    }
    ExpectTheUpdateStarts();
}

} // namespace
} // namespace update_faults_test
} // namespace ZolvaInstaller::Testing
