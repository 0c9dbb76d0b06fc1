// A disk that is full when the back end creates its database, repairs a
// package or writes its shared manifest: the run fails with a reason and
// what was there before is byte for byte as it was.
#include "tests/stowkeeper/backend_run_support.h"
#include "tests/support/log_test_support.h"
#include "tests/support/small_tmpfs.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace full_disk_test {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;

namespace {

const QString toolsId = "zolva.disk.tools";

const QList<TestFile> files = {{"bin/tool", "#!/bin/sh\necho tool\n", true},
                               {"share/readme.txt", "read me\n", false},
                               {"data/big.bin", QByteArray(200 * 1024, 'b'), false}};

TestUnifiedPackage Tools()
{
    TestUnifiedPackage tools;
    tools.id = toolsId;
    tools.version = "1.0";
    tools.type = "tgz";
    tools.payloads = {TestPayload::Tgz(toolsId + ".tgz", files)};
    return tools;
}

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

class FullDiskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!disk.IsMounted()) {
            GTEST_SKIP() << "a small file system cannot be mounted here (needs root)";
        }
    }

    SmallTmpfs disk{1024};
    BackEndRun run{ProductWith({Tools()})};
};

// The package lies on the small disk; a repair that must put a big file back
// finds no room: it fails, the files it did not need to touch and the user's
// change stay as they were, no half-written copy is left, the package stays
// registered, and once there is room again the repair completes.
TEST_F(FullDiskTest, ARepairWithoutRoomLeavesEveryFileAsItWas)
{
    const QString folder = QDir(disk.Path()).filePath("tools");
    ASSERT_EQ(run.Run("install", toolsId, {}, folder).exitCode, 0);
    ASSERT_TRUE(QFile::remove(QDir(folder).filePath("data/big.bin")));
    WriteFileAt(QDir(folder).filePath("share/readme.txt"), "the user's change\n");
    const QString filler = Fill(disk.Path());
    const TreeSnapshot before = SnapshotTree(folder);

    const TestRunResult repair = run.Run("repair", toolsId);
    EXPECT_EQ(repair.exitCode, 1);
    EXPECT_TRUE(repair.standardError.startsWith("Error: ")) << repair.standardError.toStdString();
    EXPECT_EQ(SnapshotTree(folder), before);
    EXPECT_EQ(run.Owners(toolsId), QStringList{toolsId + "|" + productId});

    ASSERT_TRUE(QFile::remove(filler));
    ASSERT_EQ(run.Run("repair", toolsId).exitCode, 0);
    for (const TestFile& file : files) {
        EXPECT_EQ(ReadFile(QDir(folder).filePath(file.name)), file.content) << file.name.toStdString();
    }
}

// The back end's own folder lies on the small disk. Full at the first run:
// the database cannot be created, nothing of it is left. Full later: the
// shared manifest cannot be written, and the one there stays whole.
TEST_F(FullDiskTest, TheBackEndsDatabaseAndSharedManifestSurviveAFullDisk)
{
    const QString ownFolder = QFileInfo(RunDatabaseFile(run.package)).absolutePath();
    const QString onDisk = QDir(disk.Path()).filePath("stowkeeper");
    ASSERT_TRUE(QDir().mkpath(onDisk));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(ownFolder).absolutePath()));
    ASSERT_TRUE(QFile::link(onDisk, ownFolder));

    QString filler = Fill(disk.Path());
    const TestRunResult first = run.Run("install", toolsId);
    EXPECT_EQ(first.exitCode, 1);
    EXPECT_TRUE(first.standardError.contains("Cannot create the cache database")) << first.standardError.toStdString();
    EXPECT_TRUE(first.standardError.contains("full")) << first.standardError.toStdString();
    // Only the empty lock file of the database stays; it holds nothing.
    EXPECT_EQ(QDir(onDisk).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{".stowkeeper_lock_file"});
    EXPECT_EQ(QFileInfo(QDir(onDisk).filePath(".stowkeeper_lock_file")).size(), 0);
    EXPECT_FALSE(IsPresent(run.installDir));

    ASSERT_TRUE(QFile::remove(filler));
    ASSERT_EQ(run.Run("install", toolsId).exitCode, 0);
    const QString shared = QDir(onDisk).filePath("shared.json");
    ASSERT_TRUE(IsPresent(shared));
    const QByteArray sharedBefore = ReadFile(shared);
    const QByteArray databaseBefore = ReadFile(RunDatabaseFile(run.package));

    filler = Fill(disk.Path());
    const TestRunResult repair = run.Run("repair", toolsId);
    EXPECT_EQ(repair.exitCode, 1);
    EXPECT_TRUE(repair.standardError.contains("shared")) << repair.standardError.toStdString();
    EXPECT_EQ(ReadFile(shared), sharedBefore);
    EXPECT_EQ(ReadFile(RunDatabaseFile(run.package)), databaseBefore);
    EXPECT_EQ(QDir(onDisk).entryList({"*.tmp", "*.creating"}, QDir::Files | QDir::Hidden), QStringList());
}

} // namespace

}  // namespace full_disk_test
