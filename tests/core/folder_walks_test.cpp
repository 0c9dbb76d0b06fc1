// Tree walks that another user changes while they run: removal, backup and
// restore, copies. A helper process with another user's rights swaps a
// folder for a link at the moment the walk has listed a folder (the walk's
// test hook), and the tests check that nothing outside the tree changed.

#include "core/core_exception.h"
#include "core/io/file_operations.h"
#include "core/io/folder_handle.h"
#include "core/utils/backup_manager.h"
#include "core/utils/file_remover.h"

#include "tests/support/privileges.h"
#include "tests/support/small_tmpfs.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ZolvaInstaller;
using Core::IO::FolderHandle;
using Testing::TempTree;

namespace {

// A plain number: chown accepts it whether or not an account has it.
constexpr unsigned helperUser = 47011;

// Sets the walk hook for the life of the object.
class ListedHook {
public:
    // The hook belongs to the class FolderHandle, not to one handle, so walks made deep inside the
    // code under test reach it too. Destroying one of these objects clears the hook for any other,
    // so two must not overlap.
    explicit ListedHook(std::function<void(const QString&)> hook) { FolderHandle::SetListedHook(std::move(hook)); }
    ~ListedHook() { FolderHandle::SetListedHook({}); }
    ListedHook(const ListedHook&) = delete;
    ListedHook& operator=(const ListedHook&) = delete;
};

// The helper: as another user, replaces the folder `victim` by a link to
// `linkTarget` (the folder's content moved aside first, so that the link
// takes its name). 0 when done.
int SwapForLink(const QString& victim, const QString& linkTarget)
{
    // The folder moved aside is found afterwards under its old name with ".aside" added, as
    // user/etc.aside for user/etc.
    return Testing::SwapFolderForLink(helperUser, QFile::encodeName(victim).toStdString(),
                                      QFile::encodeName(linkTarget).toStdString());
}

// A folder of root's, with two files, that no walk must touch.
struct Outside {
    explicit Outside(const TempTree& tree)
    {
        folder = tree.MakeDir("outside");
        tree.WriteFile("outside/system.conf", "root's");
        tree.WriteFile("outside/other.conf", "root's too");
        snapshot = Testing::SnapshotTree(folder);
    }
    QString folder;
    Testing::TreeSnapshot snapshot;
};

// A folder owned by the helper user, as a user's download cache is.
QString UserFolder(const TempTree& tree, const QString& name)
{
    // Renaming an entry needs write permission on the folder that holds it, so the helper must own
    // this one to swap what is inside.
    const QString folder = tree.MakeDir(name);
    ::chown(QFile::encodeName(folder).constData(), helperUser, helperUser);
    return folder;
}

// Changes the one path and nothing below it. Folders that come into being along with a file belong
// to the user running the test, so the ones to be swapped are handed over separately.
void GiveToHelper(const QString& path)
{
    ::chown(QFile::encodeName(path).constData(), helperUser, helperUser);
}

// Works on one temporary tree with two users: the test itself as root, and the helper that owns
// the folders to be swapped. Without root the tests are skipped, since the change of owner would
// fail.
class FolderWalks : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Testing::IsRoot()) {
            GTEST_SKIP() << "needs root to act as another user";
        }
        Testing::MakeWorldUsable(QFile::encodeName(tree.Path()).constData());
    }
    TempTree tree;
};

TEST_F(FolderWalks, RemovalOfACacheWhoseSubFolderBecomesALinkLeavesTheTargetAlone)
{
    const Outside outside(tree);
    const QString cache = UserFolder(tree, "cache");
    tree.WriteFile("cache/a/first.bin", "1");
    tree.WriteFile("cache/b/second.bin", "2");
    GiveToHelper(tree.Join("cache/a"));
    GiveToHelper(tree.Join("cache/b"));
    // Stays -1 until the hook fires and then holds the helper's result, so the check for 0 proves
    // that the swap took place; without it an undisturbed walk could go unnoticed.
    int swapped = -1;
    const ListedHook hook([&](const QString& folder) {
        // By now the listing of cache names b as a folder, and the walk meets a link in its place.
        // The second condition keeps it to one swap.
        if (folder == cache && swapped < 0) {
            swapped = SwapForLink(tree.Join("cache/b"), outside.folder);
        }
    });

    Core::Utils::FileRemover remover(cache, {}, true);
    Core::ReturnCode code = Core::ReturnCode::Success;
    QObject::connect(&remover, &Core::Utils::FileRemover::Completed, [&](Core::ReturnCode c) { code = c; });
    remover.Execute();

    ASSERT_EQ(swapped, 0);
    EXPECT_EQ(Testing::SnapshotTree(outside.folder), outside.snapshot) << "the link's target is untouched";
    EXPECT_EQ(code, Core::ReturnCode::Error);
    // What now stands at cache/b is reported as blocked, not taken for the folder that was listed.
    // Because the run goes on after errors, cache/a is still emptied and removed.
    EXPECT_TRUE(remover.GetBlockedFiles().contains(tree.Join("cache/b")));
    EXPECT_FALSE(Testing::IsPresent(tree.Join("cache/a"))) << "what was the tree's is removed";
}

TEST_F(FolderWalks, RestoreIntoASubFolderSwappedForALinkWritesNothingThere)
{
    const Outside outside(tree);
    const QString live = UserFolder(tree, "live");
    tree.WriteFile("live/etc/system.conf", "saved content");
    GiveToHelper(tree.Join("live/etc"));
    Core::Utils::BackupManager backup(live, {"etc/system.conf"});
    ASSERT_EQ(backup.CreateBackup(tree.Join("backup")), Core::ReturnCode::Success);

    // No hook is needed: the swap falls between two calls, after the backup was made and before it
    // is put back.
    ASSERT_EQ(SwapForLink(tree.Join("live/etc"), outside.folder), 0);
    // The target has a system.conf of its own, so a restore that followed the link would overwrite
    // root's file.
    EXPECT_EQ(backup.Restore(), Core::ReturnCode::Error);

    EXPECT_EQ(Testing::SnapshotTree(outside.folder), outside.snapshot) << "the link's target is untouched";
    EXPECT_EQ(Testing::ReadFile(tree.Join("backup/etc/system.conf")), "saved content") << "the backup is kept";
}

TEST_F(FolderWalks, BackupOfAFolderSwappedForALinkSavesNothingOfItsTarget)
{
    const Outside outside(tree);
    const QString live = UserFolder(tree, "live");
    tree.WriteFile("live/etc/system.conf", "x");
    GiveToHelper(tree.Join("live/etc"));
    Core::Utils::BackupManager backup(live, {"etc/system.conf"});
    // The target holds a file of the selected name.
    ASSERT_EQ(SwapForLink(tree.Join("live/etc"), outside.folder), 0);
    EXPECT_EQ(backup.CreateBackup(tree.Join("backup")), Core::ReturnCode::Error);
    EXPECT_FALSE(Testing::IsPresent(tree.Join("backup/etc/system.conf")));
    EXPECT_EQ(Testing::SnapshotTree(outside.folder), outside.snapshot);
}

TEST_F(FolderWalks, CopyOfATreeWhoseSubFolderBecomesALinkCopiesNothingOfItsTarget)
{
    const Outside outside(tree);
    const QString source = UserFolder(tree, "source");
    tree.WriteFile("source/a/one", "1");
    tree.WriteFile("source/b/two", "2");
    GiveToHelper(tree.Join("source/b"));
    int swapped = -1;
    const ListedHook hook([&](const QString& folder) {
        if (folder == source && swapped < 0) {
            swapped = SwapForLink(tree.Join("source/b"), outside.folder);
        }
    });
    EXPECT_FALSE(Core::IO::CopyDirectoryRecursively(source, tree.Join("copy")));
    ASSERT_EQ(swapped, 0);
    // source/b held just the file two, so a system.conf in the copy could come only from the
    // link's target.
    EXPECT_FALSE(Testing::IsPresent(tree.Join("copy/b/system.conf")));
}

TEST_F(FolderWalks, EmptyFoldersBelowALinkedTopStay)
{
    tree.MakeDir("real/empty/deeper");
    ASSERT_TRUE(QFile::link(tree.Join("real"), tree.Join("top")));
    // The folders below the link hold no files and would go if the top were followed.
    Core::IO::RemoveEmptyDirectoriesDown(tree.Join("top"));
    EXPECT_TRUE(QFileInfo(tree.Join("real/empty/deeper")).isDir());
    EXPECT_TRUE(QFileInfo(tree.Join("top")).isSymLink());

    // A link inside the tree is not followed either, and keeps its folder.
    tree.MakeDir("tree/gone/below");
    tree.MakeDir("tree/kept");
    ASSERT_TRUE(QFile::link(tree.Join("real"), tree.Join("tree/kept/link")));
    // The link counts as content, so kept is not empty; gone becomes empty once below has been
    // removed, and goes too.
    Core::IO::RemoveEmptyDirectoriesDown(tree.Join("tree"));
    EXPECT_FALSE(Testing::IsPresent(tree.Join("tree/gone")));
    EXPECT_TRUE(QFileInfo(tree.Join("tree/kept/link")).isSymLink());
    EXPECT_TRUE(QFileInfo(tree.Join("real/empty/deeper")).isDir());
}

// Single-entry operations: the folder of the entry is swapped for a link
// between the moment the operation looked at it and the moment it acts.

// A folder of the helper's, `user/etc`, that the helper swaps for a link to
// the outside folder when an operation reaches the folder `seam` (the hook
// names it; `user/etc` itself unless told otherwise).
class SwappedAtTheSeam {
public:
    SwappedAtTheSeam(const TempTree& tree, const QString& outsideFolder, const QString& seam = QString())
        : victim(tree.Join("user/etc")), seam(seam.isEmpty() ? victim : seam),
          hook([this, outsideFolder](const QString& folder) {
              // The `this->` is needed: plain `seam` would name the constructor's parameter, which
              // is not captured and is empty when the default is used.
              if (folder == this->seam && swapped < 0) {
                  swapped = SwapForLink(victim, outsideFolder);
              }
          })
    {
        UserFolder(tree, "user");
        tree.MakeDir("user/etc");
        GiveToHelper(victim);
    }
    const QString victim;
    const QString seam;
    int swapped = -1;

private:
    // Declared last: it is set when the fields its function reads are ready, and cleared before
    // they are destroyed. As it cannot be copied, neither can this class, so the `this` it holds
    // stays right.
    ListedHook hook;
};

TEST_F(FolderWalks, AMoveIntoAFolderSwappedForALinkLandsInTheFolderThatWasChecked)
{
    const Outside outside(tree);
    SwappedAtTheSeam seam(tree, outside.folder);
    const QString source = tree.WriteFile("staging/system.conf", "new content");

    // The move succeeds although the path now leads elsewhere: it ends in the folder reached
    // before the swap, which by then is called user/etc.aside.
    EXPECT_TRUE(Core::IO::MoveFileEntry(source, tree.Join("user/etc/system.conf")));
    ASSERT_EQ(seam.swapped, 0);
    EXPECT_EQ(Testing::SnapshotTree(outside.folder), outside.snapshot) << "the link's target is untouched";
    EXPECT_EQ(Testing::ReadFile(tree.Join("user/etc.aside/system.conf")), "new content");
}

TEST_F(FolderWalks, ARemovalInAFolderSwappedForALinkLeavesTheTargetsFileAlone)
{
    const Outside outside(tree);
    SwappedAtTheSeam seam(tree, outside.folder);
    // Written after the seam object has made the folder. The outside folder has a file of the same
    // name, which a removal by path would hit after the swap.
    tree.WriteFile("user/etc/system.conf", "the user's");

    Core::IO::RemoveFile(tree.Join("user/etc/system.conf"));
    ASSERT_EQ(seam.swapped, 0);
    EXPECT_EQ(Testing::SnapshotTree(outside.folder), outside.snapshot) << "the link's target is untouched";
    EXPECT_FALSE(Testing::IsPresent(tree.Join("user/etc.aside/system.conf"))) << "the file looked at is removed";
}

TEST_F(FolderWalks, EmptyFoldersRemovedUpwardsStayInTheTreeWhenAFolderOnTheWayBecomesALink)
{
    // Has to come before the snapshot that Outside takes: an empty logs at the target is just what
    // a removal of user/etc/logs by path would hit after the swap.
    tree.MakeDir("outside/logs");
    const Outside outside(tree);
    // The parent of the folder removed is swapped once that folder was found
    // empty: the walk goes on in the folder it had open and stops at the link.
    SwappedAtTheSeam seam(tree, outside.folder, tree.Join("user/etc/logs"));
    tree.MakeDir("user/etc/logs");

    // logs is removed from the folder held open, now user/etc.aside. The next step up would be
    // user/etc itself, which is a link by then, so the walk ends there.
    Core::IO::RemoveEmptyDirectoriesUp(tree.Join("user/etc/logs"), tree.Join("user"));
    ASSERT_EQ(seam.swapped, 0);
    EXPECT_EQ(Testing::SnapshotTree(outside.folder), outside.snapshot) << "outside/logs is still there";
    EXPECT_TRUE(QFileInfo(seam.victim).isSymLink());
    EXPECT_FALSE(Testing::IsPresent(tree.Join("user/etc.aside/logs"))) << "the folder looked at is removed";
    EXPECT_TRUE(QFileInfo(tree.Join("user")).isDir()) << "the walk stopped at the link";
}

TEST_F(FolderWalks, ARolledBackCopyIntoAFolderSwappedForALinkRemovesNothingOfTheTarget)
{
    const Outside outside(tree);
    SwappedAtTheSeam seam(tree, outside.folder);
    const QString first = tree.WriteFile("staging/system.conf", "copied");

    // The second source does not exist, so the copy throws after the first file is in place, which
    // sets off the rollback.
    const QList<Core::IO::FileCopyData> files = {{first, tree.Join("user/etc/system.conf")},
                                                 {tree.Join("staging/missing"), tree.Join("user/etc/other.conf")}};
    EXPECT_THROW(Core::IO::CopyFiles(files, false, true), Core::CoreException);
    ASSERT_EQ(seam.swapped, 0);
    EXPECT_EQ(Testing::SnapshotTree(outside.folder), outside.snapshot) << "the link's target is untouched";
    // user/etc/system.conf now names root's file, so a rollback by path would delete that one.
    // Leaving the copy behind is the price of not touching it.
    EXPECT_EQ(Testing::ReadFile(tree.Join("user/etc.aside/system.conf")), "copied")
        << "the copy is no longer at the name it was made at: it stays";
}

TEST_F(FolderWalks, ABackupListingOfAFolderSwappedForALinkSelectsNothingOfItsTarget)
{
    const Outside outside(tree);
    const QString live = UserFolder(tree, "live");
    tree.WriteFile("live/etc/app.conf", "x");
    tree.WriteFile("live/bin/tool", "t");
    GiveToHelper(tree.Join("live/etc"));
    int swapped = -1;
    const ListedHook hook([&](const QString& folder) {
        if (folder == live && swapped < 0) {
            swapped = SwapForLink(tree.Join("live/etc"), outside.folder);
        }
    });
    Core::Utils::BackupManager backup(live, {});
    EXPECT_EQ(backup.CreateBackup(tree.Join("backup")), Core::ReturnCode::Error);
    ASSERT_EQ(swapped, 0);
    // Files of the target would turn up here as etc/system.conf and etc/other.conf, as if they
    // belonged to live.
    for (const QString& listed : backup.GetBackupFileList()) {
        EXPECT_FALSE(listed.startsWith("etc/")) << listed.toStdString();
    }
    EXPECT_FALSE(Testing::IsPresent(tree.Join("backup/etc/system.conf")));
    EXPECT_EQ(Testing::SnapshotTree(outside.folder), outside.snapshot);
}

// Copies with overwrite: the destination stays itself until its
// replacement is complete.

TEST(CopyFileQ, FullDiskDuringAnOverwriteKeepsTheOldFile)
{
    const Testing::SmallTmpfs disk(64);
    if (!disk.IsMounted()) {
        GTEST_SKIP() << "cannot mount a small file system here";
    }
    const TempTree tree;
    // 256 KiB is more than the small file system takes, so the copy fails partway, while the old
    // file is still needed.
    const QString source = tree.WriteFile("big.bin", QByteArray(256 * 1024, 'n'));
    const QString destination = disk.Path() + "/file.bin";
    Testing::WriteFileAt(destination, "the old content");

    EXPECT_THROW(Core::IO::CopyFileQ(source, destination, true), Core::CoreException);
    EXPECT_EQ(Testing::ReadFile(destination), "the old content");
    EXPECT_EQ(QDir(disk.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"file.bin"}))
        << "no part file left";
}

TEST(CopyFileQ, FileSizeLimitDuringAnOverwriteKeepsTheOldFile)
{
    const TempTree tree;
    const QString source = tree.WriteFile("big.bin", QByteArray(64 * 1024, 'n'));
    const QString destination = tree.WriteFile("out/file.bin", "the old content");
    // The limit holds for a whole process, so it is set in a child and the test's own process goes
    // on without it.
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // 4096 bytes against a source of 65536. With SIGXFSZ ignored, a write beyond the limit
        // fails with EFBIG instead of ending the process, so the copy can react.
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // Exit status 0 stands for the expected exception, 1 for a copy that went through. `_exit`
        // runs no destructors, so the child leaves the tree it shares with the parent alone.
        try {
            Core::IO::CopyFileQ(source, destination, true);
        } catch (const Core::CoreException&) {
            ::_exit(0);
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the copy fails";
    EXPECT_EQ(Testing::ReadFile(destination), "the old content");
    EXPECT_EQ(QDir(tree.Join("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"file.bin"}));
}

TEST(CopyFileQ, TheSameFileAsSourceAndDestinationIsRefusedWithNothingChanged)
{
    const TempTree tree;
    const QString file = tree.WriteFile("cache/package.bin", "payload");
    ASSERT_TRUE(QFile::link(tree.Join("cache"), tree.Join("linked")));
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(tree.Join("second.bin")).constData()), 0);
    // The same path, a path through a linked folder and a hard link: comparing the names would
    // catch the first alone. Opening such a destination for writing could empty the source, hence
    // the check of its content.
    for (const QString& destination : {file, tree.Join("linked/package.bin"), tree.Join("second.bin")}) {
        SCOPED_TRACE(destination.toStdString());
        EXPECT_THROW(Core::IO::CopyFileQ(file, destination, true), Core::CoreException);
        EXPECT_EQ(Testing::ReadFile(file), "payload");
    }
    EXPECT_EQ(QDir(tree.Join("cache")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"package.bin"}));
}

TEST(CopyFileQ, OverwriteReplacesALinkAtTheDestinationNotItsTarget)
{
    const TempTree tree;
    const QString source = tree.WriteFile("new.bin", "new");
    const QString target = tree.WriteFile("elsewhere.conf", "keep");
    ASSERT_TRUE(QFile::link(target, tree.Join("out.bin")));
    // Opening out.bin for writing would follow the link and overwrite elsewhere.conf; the copy has
    // to take over the name instead.
    Core::IO::CopyFileQ(source, tree.Join("out.bin"), true);
    EXPECT_FALSE(QFileInfo(tree.Join("out.bin")).isSymLink());
    EXPECT_EQ(Testing::ReadFile(tree.Join("out.bin")), "new");
    EXPECT_EQ(Testing::ReadFile(target), "keep");
}

TEST(CopyDirectoryRecursively, KeepsModesAndRefusesADestinationInsideItsSource)
{
    const TempTree tree;
    tree.WriteFile("src/private/key", "k");
    tree.WriteFile("src/tool", "t");
    ::chmod(QFile::encodeName(tree.Join("src/private")).constData(), 0700);
    ::chmod(QFile::encodeName(tree.Join("src/private/key")).constData(), 0600);
    ::chmod(QFile::encodeName(tree.Join("src/tool")).constData(), 0750);
    ::chmod(QFile::encodeName(tree.Join("src")).constData(), 0710);

    ASSERT_TRUE(Core::IO::CopyDirectoryRecursively(tree.Join("src"), tree.Join("dst")));
    EXPECT_EQ(Testing::ModesBelow(tree.Join("dst")), Testing::ModesBelow(tree.Join("src")));
    EXPECT_EQ(QFileInfo(tree.Join("dst")).permissions(), QFileInfo(tree.Join("src")).permissions());

    const Testing::TreeSnapshot before = Testing::SnapshotTree(tree.Join("src"));
    // Directly inside, deeper inside, and the source itself: a copy there would find its own
    // output among the entries to copy. The snapshot shows that not even an empty folder was left
    // by the refusal.
    for (const QString& inside : {tree.Join("src/copy"), tree.Join("src/private/copy"), tree.Join("src")}) {
        SCOPED_TRACE(inside.toStdString());
        EXPECT_FALSE(Core::IO::CopyDirectoryRecursively(tree.Join("src"), inside));
        EXPECT_EQ(Testing::SnapshotTree(tree.Join("src")), before);
    }
}

} // namespace
