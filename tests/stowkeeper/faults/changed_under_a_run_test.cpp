// Another user changes files while the real back end runs as root: the run
// is stopped (by the fault library) at the moment that matters, a helper
// process with another user's rights makes its change, and the run goes on.
// Nothing outside what the run owns may change, and what it installs is
// what it checked.
#include "core/io/cache_folder_record.h"
#include "tests/stowkeeper/faults/changed_under_a_run.h"
#include "tests/support/log_test_support.h"
#include "tests/support/privileges.h"
#include "tests/support/process_state.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;

namespace {

// The payload belongs to another user, who rewrites it once the run has
// checked it and begun to extract: the bytes installed are the ones checked.
TEST_F(ChangedUnderARunTest, APayloadRewrittenDuringTheExtractionInstallsTheCheckedBytes)
{
    const QString payload = run.package.PayloadPath(changedToolsId, changedToolsId + ".zip");
    GiveToHelper(payload);
    const qint64 size = QFileInfo(payload).size();
    const std::unique_ptr<QProcess> install = StartStoppedAt("install", run.installDir);
    ASSERT_TRUE(IsStopped(install->processId()));

    const int rewritten = RunAsUser(changingUser, changingUser, [&] {
        QFile file(payload);
        if (!file.open(QIODevice::ReadWrite) || !file.seek(size / 3)) {
            return 2;
        }
        return file.write(QByteArray(int(size - size / 3), 'X')) == size - size / 3 ? 0 : 3;
    });
    ASSERT_EQ(rewritten, 0);
    const TestRunResult result = Continue(*install);
    ASSERT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    for (const TestFile& file : toolFiles + largeFiles) {
        EXPECT_EQ(ReadFile(QDir(run.installDir).filePath(file.name)), file.content) << file.name.toStdString();
    }
}

// The package's folder in the download cache holds a folder of another
// user's, whose sub-folder that user swaps for a link to a folder of root's
// once the removal of the cache has begun: the link's target keeps its
// files.
TEST_F(ChangedUnderARunTest, ACacheFolderSwappedForALinkDuringItsRemovalLeavesTheTargetAlone)
{
    // The package's folder as a run of the installer made it: with a record
    // of what it put there.
    const QString cache = run.package.UnifiedPackageFolder(changedToolsId);
    const QString original = cache + ".orig";
    ASSERT_TRUE(QDir().rename(cache, original));
    const QStringList names = QDir(original).entryList(QDir::Files | QDir::Hidden);
    ASSERT_TRUE(Core::IO::CacheFolderRecord::Make(
        cache, names + QStringList{"user/first/cache-first.bin", "user/second/cache-second.bin"}));
    for (const QString& name : names) {
        ASSERT_TRUE(QFile::rename(QDir(original).filePath(name), QDir(cache).filePath(name)));
    }
    ASSERT_TRUE(QDir().rmdir(original));
    WriteFileAt(QDir(cache).filePath("user/first/cache-first.bin"), "1");
    WriteFileAt(QDir(cache).filePath("user/second/cache-second.bin"), "2");
    for (const char* folder : {"user", "user/first", "user/second"}) {
        GiveToHelper(QDir(cache).filePath(folder));
    }
    const TempTree outsideTree;
    const QString outside = outsideTree.MakeDir("outside");
    outsideTree.WriteFile("outside/cache-second.bin", "root's");
    outsideTree.WriteFile("outside/system.conf", "root's too");
    ::chmod(QFile::encodeName(outsideTree.Path()).constData(), 0755);
    const TreeSnapshot before = SnapshotTree(outside);

    ASSERT_EQ(run.Run("install", changedToolsId).exitCode, 0);
    const std::unique_ptr<QProcess> removal = StartStoppedAt("remove", "cache-first.bin");
    ASSERT_TRUE(IsStopped(removal->processId()));
    ASSERT_EQ(SwapFolderForLink(changingUser, QFile::encodeName(QDir(cache).filePath("user/second")).toStdString(),
                                QFile::encodeName(outside).toStdString()),
              0);
    const TestRunResult result = Continue(*removal);

    EXPECT_FALSE(result.crashed);
    EXPECT_EQ(SnapshotTree(outside), before) << "the link's target is untouched";
    EXPECT_FALSE(IsPresent(QDir(cache).filePath("user/first/cache-first.bin")));
    EXPECT_TRUE(QFileInfo(QDir(cache).filePath("user/second")).isSymLink()) << "the link itself stays";
    EXPECT_TRUE(IsPresent(QDir(cache).filePath("user/second.aside/cache-second.bin")))
        << "the removal met the link, not the folder before it was swapped";
    EXPECT_EQ(FilesBelow(run.installDir), QStringList()) << "the product is removed all the same";
}

} // namespace
