// A repair, a modification and a removal of an installed product that meet
// a full disk at their writes: the run fails with a message naming the
// volume (or succeeds where it needs no room), nothing installed is lost,
// what it began is rolled back, and once there is room again the same
// command succeeds.
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/process_state.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/small_tmpfs.h"
#include "tests/support/temp_tree.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

namespace ZolvaInstaller::Testing {
namespace full_disk_commands_test {
namespace {

using namespace OfflineProduct;

// Fills the file system that holds the folder: a file of zeros written until
// the disk refuses more.
QString Fill(const QString& folder)
{
    const QString filler = QDir(folder).filePath("filler");
    QFile file(filler);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray block(4096, '\0');
    while (file.write(block) == block.size() && file.flush()) {
    }
    file.close();
    return filler;
}

class FullDiskCommands : public ::testing::Test {
protected:
    FullDiskCommands() { ServePackageFolder(server, package); }

    void SetUp() override
    {
        if (!disk.IsMounted()) {
            GTEST_SKIP() << "a small file system cannot be mounted here (needs root)";
        }
        const SilentRunResult installed = runs.Run(runs.ActionArguments("install", productId, productVersion, installDir));
        ASSERT_EQ(installed.exitCode, 0) << Described(installed);
    }

    QStringList Registered() const
    {
        return SqliteRows(RunDatabaseFile(package), "SELECT id FROM component ORDER BY id");
    }

    // The product's files in the installation folder, without the user
    // logs' copies.
    QStringList Installed() const { return FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")); }

    SilentRunResult Run(const char* action, const QStringList& more = {}) const
    {
        return runs.Run(runs.ActionArguments(action, productId, productVersion) + more);
    }

    HttpTestServer server;
    TestPackage package{Description(server.Url(""))};
    SilentInstallerRuns runs{package};
    SmallTmpfs disk{2048};
    QString installDir = QDir(disk.Path()).filePath("studio");
};

// A file of each kind of component (zip, tgz, cup) is gone and the disk is
// full: the repair fails and says which volume is full, the other files
// stay as they were and nothing half-written is left; once there is room
// the repair puts the file back.
TEST_F(FullDiskCommands, ARepairWithoutRoomNamesTheVolumeAndKeepsEveryFile)
{
    const QString volumeFull = "the volume mounted at '" + disk.Path() + "' is full";
    for (const QString& component : {coreId, docsId, pluginsId}) {
        SCOPED_TRACE(component.toStdString());
        const QString file = InstalledFiles(component).firstKey();
        ASSERT_TRUE(QFile::remove(QDir(installDir).filePath(file)));
        const QString filler = Fill(disk.Path());
        const TreeSnapshot before = SnapshotTree(installDir);
        const QStringList rows = Registered();

        const SilentRunResult failed = Run("repair");
        EXPECT_EQ(failed.exitCode, 1) << Described(failed);
        EXPECT_TRUE(failed.standardError.contains(volumeFull)) << Described(failed);
        EXPECT_EQ(failed.closingLine, InstallerClosingLine(1));
        EXPECT_EQ(SnapshotTree(installDir), before);
        EXPECT_EQ(Registered(), rows);

        ASSERT_TRUE(QFile::remove(filler));
        const SilentRunResult repaired = Run("repair");
        EXPECT_EQ(repaired.exitCode, 0) << Described(repaired);
        EXPECT_EQ(ReadFile(QDir(installDir).filePath(file)), InstalledFiles(component).first());
    }
}

// A modification that adds the samples to a full disk is refused before
// anything is written, naming the volume; with room it adds them.
TEST_F(FullDiskCommands, AModificationWithoutRoomNamesTheVolumeAndChangesNothing)
{
    const QStringList withSamples{"--components", QStringList{coreId, docsId, pluginsId, samplesId}.join(':')};
    const QString filler = Fill(disk.Path());
    const TreeSnapshot before = SnapshotTree(installDir);
    const QStringList rows = Registered();

    const SilentRunResult refused = Run("modify", withSamples);
    EXPECT_EQ(refused.exitCode, 1) << Described(refused);
    EXPECT_TRUE(refused.standardError.contains("Drive " + disk.Path() + " has ")) << Described(refused);
    EXPECT_EQ(SnapshotTree(installDir), before);
    EXPECT_EQ(Registered(), rows);

    ASSERT_TRUE(QFile::remove(filler));
    const SilentRunResult added = Run("modify", withSamples);
    EXPECT_EQ(added.exitCode, 0) << Described(added);
    EXPECT_EQ(Installed(), InstalledNames({coreId, docsId, pluginsId, samplesId}));
}

// A removal needs no room on the installation's volume: it takes every file
// of the product off the full disk and ends as a removal does.
TEST_F(FullDiskCommands, ARemovalFromAFullDiskTakesEveryFileOfTheProduct)
{
    const QString filler = Fill(disk.Path());
    const SilentRunResult removed = Run("remove");
    EXPECT_EQ(removed.exitCode, 0) << Described(removed);
    EXPECT_EQ(Registered(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(installDir)) << FilesBelow(installDir).join(' ').toStdString();
    EXPECT_TRUE(QFileInfo::exists(filler));
}

// A small tmpfs mounted over an existing folder for the life of the object,
// with the folder's entries copied onto it: the folder's volume of its own.
class VolumeOver {
public:
    VolumeOver(const QString& folder, int kibibytes) : folder(folder)
    {
        CopyTree(folder, saved.Path());
        const QByteArray options = "size=" + QByteArray::number(kibibytes) + "k";
        mounted = geteuid() == 0 &&
                  ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0;
        if (mounted) {
            CopyTree(saved.Path(), folder);
        }
    }
    ~VolumeOver()
    {
        if (mounted) {
            ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
        }
    }
    VolumeOver(const VolumeOver&) = delete;
    VolumeOver& operator=(const VolumeOver&) = delete;

    bool IsMounted() const { return mounted; }

private:
    QString folder;
    TempTree saved;
    bool mounted = false;
};

// The back end's folder (its database and package caches) on a volume of its
// own that is full: a removal is refused before it begins, naming that
// volume. The volume fills while the removal runs, just before a back end
// writes the product's unregistration: that back end fails naming the
// volume, the product stays registered, and once there is room the removal
// completes.
TEST(FullBackEndVolume, ARemovalNamesTheVolumeKeepsTheProductRegisteredAndCompletesOnceThereIsRoom)
{
    HttpTestServer server;
    TestPackage package{Description(server.Url(""))};
    ServePackageFolder(server, package);
    SilentInstallerRuns runs{package};
    const QString installDir = QDir(package.Root()).filePath("install");
    const SilentRunResult installed = runs.Run(runs.ActionArguments("install", productId, productVersion, installDir));
    ASSERT_EQ(installed.exitCode, 0) << Described(installed);
    const QString backEndFolder = QFileInfo(RunDatabaseFile(package)).path();
    const VolumeOver volume(backEndFolder, 4096);
    if (!volume.IsMounted()) {
        GTEST_SKIP() << "a small file system cannot be mounted here (needs root)";
    }
    const auto registered = [&] { return SqliteRows(RunDatabaseFile(package), "SELECT id FROM component ORDER BY id"); };
    const QStringList rows = registered();
    ASSERT_EQ(rows.size(), 4);
    const QStringList remove = runs.ActionArguments("remove", productId, productVersion);
    QString filler = Fill(backEndFolder);

    const SilentRunResult refused = runs.Run(remove);
    EXPECT_EQ(refused.exitCode, 1) << Described(refused);
    EXPECT_TRUE(refused.standardError.contains("Drive " + backEndFolder + " has ")) << Described(refused);
    EXPECT_EQ(registered(), rows);
    ASSERT_TRUE(QFile::remove(filler));

    QProcessEnvironment environment = runs.Environment();
    environment.insert("LD_PRELOAD", (environment.value("LD_PRELOAD") + " " + ZOLVA_FAULT_SHIM_LIBRARY).trimmed());
    environment.insert("ZOLVA_FAULT_TEXT", ": UnregisterUnifiedPackage\n");
    environment.insert("ZOLVA_FAULT_KILL_AT", "1");
    environment.insert("ZOLVA_FAULT_STOP", "1");
    QString logs;
    const std::unique_ptr<QProcess> run = runs.Start(remove, environment, logs);
    ASSERT_TRUE(run->waitForStarted());
    qint64 backEnd = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const qint64 pid : RunningBackEnds(package)) {
                if (IsStopped(pid)) {
                    backEnd = pid;
                }
            }
            return backEnd != 0 || run->state() != QProcess::Running;
        },
        120000));
    ASSERT_NE(backEnd, 0) << "no back end reached the unregistration";
    filler = Fill(backEndFolder);
    ::kill(static_cast<pid_t>(backEnd), SIGCONT);
    const TestRunResult failed = FinishRun(*run, 120000);
    EXPECT_EQ(failed.exitCode, 1) << failed.standardError.toStdString();
    EXPECT_TRUE(failed.standardError.contains("the volume mounted at '" + backEndFolder + "' is full"))
        << failed.standardError.toStdString();
    EXPECT_EQ(registered(), rows);

    ASSERT_TRUE(QFile::remove(filler));
    const SilentRunResult removed = runs.Run(remove);
    EXPECT_EQ(removed.exitCode, 0) << Described(removed);
    EXPECT_FALSE(QFileInfo::exists(installDir)) << FilesBelow(installDir).join(' ').toStdString();
}

} // namespace
} // namespace full_disk_commands_test
} // namespace ZolvaInstaller::Testing
