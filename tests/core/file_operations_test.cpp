/*
 * Exercises removing, copying, moving and creating files and folders on a real file system, with a
 * fresh TempTree per test. A test typically builds a small tree, makes one call, then compares the
 * names left on disk and the content of files that had to survive. Many cases are about what must
 * not happen: following a link, overwriting a file, or leaving a partial copy. Refusals by the
 * system are provoked with read-only folders, a process without privileges and a small tmpfs, and
 * some of these tests are skipped where the setup is not possible.
 */
#include "core/io/file_operations.h"

#include "core/io/io_exception.h"
#include "tests/core/thread_log_capture.h"
#include "tests/support/privileges.h"
#include "tests/support/read_only_folder.h"
#include "tests/support/small_tmpfs.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ZolvaInstaller::Core;
using namespace ZolvaInstaller::Testing;

namespace {

// Lists what is below root, with names relative to it. The expected lists in the tests rely on
// ascending order and on folders and links being included, as in "a", "b", "b/c".
QStringList Entries(const QString& root)
{
    return SnapshotTree(root).keys();
}

TEST(RemoveFSEntries, RemovesListedFilesAndOnlyEmptyFolders)
{
    TempTree temp;
    temp.WriteFile("full/keep.txt");
    temp.WriteFile("gone.txt");
    temp.MakeDir("p/q/r");
    ASSERT_TRUE(QFile::link(temp.Join("full"), temp.Join("link")));
    // The parents "p" and "p/q" come before "p/q/r" in the list, yet all three have to go, so
    // removing strictly in list order would not be enough. The link goes as an entry of its own,
    // while the file in the folder it points to stays.
    const QList<QString> left = IO::RemoveFSEntries({temp.Join("full"), temp.Join("gone.txt"), temp.Join("link"),
                                                     temp.Join("p"), temp.Join("p/q"), temp.Join("p/q/r"),
                                                     temp.Join("missing")});
    EXPECT_EQ(Entries(temp.Path()), QStringList({"full", "full/keep.txt"}));
    EXPECT_TRUE(left.isEmpty()) << "a folder that is not empty and a missing entry are no failures";
}

// Entries of several folders in any order; what cannot go is returned.
TEST(RemoveFSEntries, ReturnsTheFilesThatStayWhateverTheOrderOfFolders)
{
    TempTree temp;
    for (const char* name : {"a/1", "a/2", "b/1", "b/c/1", "ro/x"}) {
        temp.WriteFile(name);
    }
    // The file "ro/x" has to be written before this line, as nothing can be added to the folder
    // once it is read-only.
    const ReadOnlyFolder readOnly(temp.Join("ro"));
    if (!readOnly.IsReadOnly()) {
        GTEST_SKIP() << "no folder can be made read-only here";
    }
    const QList<QString> left = IO::RemoveFSEntries({temp.Join("a/1"), temp.Join("b/c/1"), temp.Join("ro/x"),
                                                     temp.Join("b/1"), temp.Join("a/./2"), temp.Join("a/missing")});
    // "a/./2" is another spelling of "a/2" and has to be removed like it. The missing entry is not
    // returned, and the folders "a" and "b/c" stay although they are now empty, because they were
    // not listed.
    EXPECT_EQ(left, QList<QString>{QDir(temp.Path()).absoluteFilePath("ro/x")});
    EXPECT_EQ(Entries(temp.Path()), QStringList({"a", "b", "b/c", "ro", "ro/x"}));
}

// A list long enough to be removed on several threads keeps what the
// removal returns and what it leaves: the entries that stay in the order of
// the list (one outside the folder among them), the listed folders gone
// once empty, the folder itself kept while anything is left in it.
TEST(RemoveFSEntries, ALongListOfManyFoldersReturnsWhatStaysInItsOrder)
{
    TempTree temp;
    const QString base = QDir::cleanPath(temp.MakeDir("base"));
    QList<QString> listed;
    // The file number runs in the outer loop, so neighbouring entries lie in different folders:
    // d0/f0, d1/f0 up to d5/f0, then d0/f1. This gives 600 files, and the six folders follow them.
    for (int file = 0; file < 100; ++file) {
        for (int folder = 0; folder < 6; ++folder) {
            listed.append(temp.WriteFile(QString("base/d%1/f%2").arg(folder).arg(file)));
        }
    }
    for (int folder = 0; folder < 6; ++folder) {
        listed.append(QString("%1/d%2").arg(base).arg(folder));
    }
    const QString outside = temp.WriteFile("elsewhere/file", "not ours");
    const QString stays = temp.WriteFile("base/ro/x");
    // Index 100 is filled before index 300, so the second insertion does not shift the first. Both
    // positions lie among the files, and the result must name the outside file first and the
    // read-only one second.
    listed.insert(100, outside);
    listed.insert(300, stays);
    listed.append(base);
    const ReadOnlyFolder readOnly(temp.Join("base/ro"));
    if (!readOnly.IsReadOnly()) {
        GTEST_SKIP() << "no folder can be made read-only here";
    }
    // The base folder is listed too and stays because of "ro", but it is not returned: a folder
    // that still has something in it is no failure.
    EXPECT_EQ(IO::RemoveFSEntries(listed, base), QList<QString>({outside, stays}));
    EXPECT_EQ(Entries(temp.Path()), QStringList({"base", "base/ro", "base/ro/x", "elsewhere", "elsewhere/file"}));
}

// Makes `depth` nested folders of long names below `root` (relative to open
// folders, as the path soon outgrows what one call may name) with a file in
// the deepest; returns the paths of the folders and then the file.
QList<QString> MakeDeepTree(const QString& root, int depth)
{
    // 200 bytes stay below the Linux limit of 255 for a single name, so it is the whole path that
    // gets too long and not one part of it.
    const QByteArray name(200, 'd');
    QList<QString> paths;
    QString path = root;
    // O_PATH gives a descriptor that cannot be read from but can serve as the starting point of
    // mkdirat and openat, which is what the loop needs.
    int folder = ::open(QFile::encodeName(root).constData(), O_PATH | O_DIRECTORY);
    for (int i = 0; i < depth && folder >= 0; ++i) {
        EXPECT_EQ(::mkdirat(folder, name.constData(), 0755), 0);
        // The next folder is opened before the current one is closed, since it can be reached only
        // through it. If the open fails, the loop ends on the negative descriptor and the check
        // after creating the file reports it.
        const int next = ::openat(folder, name.constData(), O_PATH | O_DIRECTORY);
        ::close(folder);
        folder = next;
        path += '/' + QString::fromLatin1(name);
        paths.append(path);
    }
    const int file = ::openat(folder, "f", O_WRONLY | O_CREAT, 0644);
    EXPECT_GE(file, 0);
    ::close(file);
    ::close(folder);
    paths.append(path + "/f");
    return paths;
}

TEST(RemoveFSEntries, RemovesEntriesBeyondThePathLimit)
{
    TempTree temp;
    const QList<QString> created = MakeDeepTree(temp.MakeDir("deep"), 50);
    // 50 levels of 201 characters, slash included, make 10050 characters plus the root and "/f",
    // while twice the Linux PATH_MAX of 4096 is 8192.
    ASSERT_GT(created.last().size(), 2 * PATH_MAX);
    // The paths run from the top folder down to the file, so here too parents stand before what
    // they contain.
    IO::RemoveFSEntries(QList<QString>{temp.Join("deep")} + created);
    EXPECT_TRUE(QDir(temp.Path()).isEmpty()) << "the whole tree is gone";
}

TEST(RemoveFSEntries, NeverFollowsAFolderReplacedByALink)
{
    TempTree temp;
    temp.WriteFile("outside/b/file.txt", "not ours");
    temp.WriteFile("made/b/file.txt", "ours");
    const QList<QString> created = {temp.Join("made/b/file.txt"), temp.Join("made/b"), temp.Join("made")};
    // After the entries were made, their folder became a link to another one.
    ASSERT_TRUE(QDir(temp.Join("made")).removeRecursively());
    ASSERT_TRUE(QFile::link(temp.Join("outside"), temp.Join("made")));
    const QList<QString> left = IO::RemoveFSEntries(created);
    EXPECT_EQ(ReadFile(temp.Join("outside/b/file.txt")), "not ours");
    EXPECT_EQ(Entries(temp.Path()), QStringList({"outside", "outside/b", "outside/b/file.txt"}));
    // "made" is missing from this result because the link itself was the listed entry and was
    // removed. The two paths below it can no longer be reached without following a link, so they
    // are returned.
    EXPECT_EQ(left, QList<QString>({QDir::cleanPath(temp.Join("made/b/file.txt")), QDir::cleanPath(temp.Join("made/b"))}))
        << "an entry the walk cannot reach is not taken for gone";
}

// Entries made below a folder reached through a link (a home or /opt on
// another disk) go when the removal starts at that folder; links below it
// are still never followed, and what lies outside it is not touched.
TEST(RemoveFSEntries, WorksBelowTheFolderReachedThroughALink)
{
    TempTree temp;
    temp.WriteFile("disk/p/bin/tool", "ours");
    temp.WriteFile("disk/p/lib/a.so", "ours");
    temp.WriteFile("disk/user/notes.txt", "the user's");
    temp.WriteFile("disk/other/x", "not ours");
    ASSERT_TRUE(QFile::link(temp.Join("disk"), temp.Join("linked")));
    const QString folder = temp.Join("linked/p");
    // The missing entry is listed on purpose. When the link above is not followed, nobody can tell
    // that it is absent, so the first call returns it with the others; the later call that starts
    // at the folder does not.
    const QList<QString> listed = {folder + "/bin/tool", folder + "/lib/a.so", folder + "/bin", folder + "/lib",
                                   folder + "/missing", folder};

    // From the root, the link above the folder is not followed: every entry
    // stays, and says so.
    EXPECT_EQ(IO::RemoveFSEntries(listed), listed);
    EXPECT_EQ(ReadFile(temp.Join("disk/p/bin/tool")), "ours");

    // A folder below it replaced by a link leads nowhere.
    ASSERT_TRUE(QFile::rename(temp.Join("disk/p/lib"), temp.Join("disk/lib.away")));
    ASSERT_TRUE(QFile::link(temp.Join("disk/other"), temp.Join("disk/p/lib")));
    // With the start folder given, "bin/tool" and "bin" go and "missing" counts as gone. Both
    // names below "lib" are returned because "lib" is now a link, and the notes because they lie
    // outside the start folder. The folder itself stays, as the link is still in it, but is not
    // returned.
    const QList<QString> left = IO::RemoveFSEntries({folder + "/bin/tool", folder + "/bin", folder + "/lib/a.so",
                                                     folder + "/lib/x", folder + "/missing",
                                                     temp.Join("disk/user/notes.txt"), folder},
                                                    folder);
    EXPECT_EQ(left, QList<QString>({folder + "/lib/a.so", folder + "/lib/x", temp.Join("disk/user/notes.txt")}));
    EXPECT_EQ(Entries(temp.Join("disk")),
              QStringList({"lib.away", "lib.away/a.so", "other", "other/x", "p", "p/lib", "user", "user/notes.txt"}));
    EXPECT_EQ(ReadFile(temp.Join("disk/other/x")), "not ours");

    // Once nothing is in the way, the folder itself goes too.
    ASSERT_TRUE(QFile::remove(temp.Join("disk/p/lib")));
    // The start folder may itself be an entry. It is removed inside "disk", and the link "linked"
    // through which it was reached must survive.
    EXPECT_TRUE(IO::RemoveFSEntries({folder}, folder).isEmpty());
    EXPECT_FALSE(IsPresent(temp.Join("disk/p")));
    EXPECT_TRUE(QFileInfo(temp.Join("linked")).isSymLink());
}

TEST(RemoveFile, MissingFileIsOnlyAWarning)
{
    TempTree temp;
    EXPECT_NO_THROW(IO::RemoveFile(temp.Join("missing")));
    const QString file = temp.WriteFile("f");
    IO::RemoveFile(file);
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST(RemoveFile, UndeletableFileThrowsAndKeepsItsMode)
{
    TempTree temp;
    MakeWorldUsable(temp.Path().toUtf8().constData());
    const QString folder = temp.MakeDir("locked");
    const QString file = temp.WriteFile("locked/stays.txt", "x");
    chmod(file.toUtf8().constData(), 0644);
    if (IsRoot()) {
        // The unprivileged user must own the file, or it could not change its mode at all.
        ASSERT_EQ(chown(file.toUtf8().constData(), 65534, 65534), 0);
    }
    // Deleting a file needs write permission on its folder, not on the file, so mode 0555 on the
    // folder is what makes the removal fail.
    chmod(folder.toUtf8().constData(), 0555);
    // The result is 0 for the expected reason, 1 when nothing was thrown and 2 for another reason.
    const int result = RunUnprivileged([&] {
        try {
            IO::RemoveFile(file);
            return 1;
        } catch (const IO::IOException& e) {
            return e.GetReason() == QString("<RemoveFile>: file '%1' cannot be deleted.").arg(file) ? 0 : 2;
        }
    });
    // Done before the checks, because a failing ASSERT leaves the test at once and the folder
    // would stay locked.
    chmod(folder.toUtf8().constData(), 0755);
    EXPECT_EQ(result, 0);
    struct stat info {};
    ASSERT_EQ(stat(file.toUtf8().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u) << "the file was left with other permission bits";
}

TEST(CopyFileQ, KeepsOrReplacesTheDestination)
{
    TempTree temp;
    const QString source = temp.WriteFile("src.txt", "new");
    const QString target = temp.WriteFile("out/dst.txt", "old");
    IO::CopyFileQ(temp.Join("missing"), target, false); // nothing to do, the source is not even looked at
    EXPECT_EQ(ReadFile(target), "old");
    // The third argument decides about an existing destination: with false it was kept above, with
    // true it is replaced.
    IO::CopyFileQ(source, target, true);
    EXPECT_EQ(ReadFile(target), "new");
    // Neither "deep" nor "deep/er" exists yet, so the copy has to create the folders on the way.
    IO::CopyFileQ(source, temp.Join("deep/er/copy.txt"), false);
    EXPECT_EQ(ReadFile(temp.Join("deep/er/copy.txt")), "new");
    try {
        IO::CopyFileQ(temp.Join("missing"), temp.Join("x"), true);
        FAIL() << "no exception";
    } catch (const IO::FileNotFoundException& e) {
        EXPECT_EQ(e.GetReason(),
                  QString("<CopyFileQ>: source file to copy '%1' is not found.").arg(temp.Join("missing")));
        EXPECT_EQ(e.GetFile(), temp.Join("missing"));
    }
}

TEST(CopyFiles, TransactionalFailureRemovesOnlyWhatItWrote)
{
    TempTree temp;
    const QString a = temp.WriteFile("a", "a");
    const QString b = temp.WriteFile("b", "b");
    const QString kept = temp.WriteFile("out/kept", "was here before");
    // Copying "a" and "b" succeeds, the entry for "kept" finds its destination present and leaves
    // it, and the last source is missing. The rollback must then delete "out/a" and "out/b" but
    // not "out/kept", which the call did not write.
    const QList<IO::FileCopyData> files = {
        {a, temp.Join("out/a")}, {b, kept}, {b, temp.Join("out/b")}, {temp.Join("missing"), temp.Join("out/m")}};
    try {
        // With the last argument true, the caller gets one general reason and the copies are
        // undone. With false, as in PlainFailureCarriesTheReasonAsAPlainCoreException, the reason
        // names the missing source.
        IO::CopyFiles(files, false, true);
        FAIL() << "no exception";
    } catch (const CoreException& e) {
        EXPECT_EQ(e.GetReason(), "Files copying failed");
    }
    EXPECT_EQ(Entries(temp.Join("out")), QStringList({"kept"}));
    EXPECT_EQ(ReadFile(kept), "was here before");

    // Failing at the first entry removes nothing.
    try {
        IO::CopyFiles({{temp.Join("missing"), temp.Join("out/x")}}, false, true);
        FAIL() << "no exception";
    } catch (const CoreException& e) {
        EXPECT_EQ(e.GetReason(), "Files copying failed");
    }
    EXPECT_EQ(Entries(temp.Join("out")), QStringList({"kept"}));
}

TEST(CopyFiles, ACopyThatRunsOutOfSpaceLeavesNothingUnderTheFinalNameOrBesideIt)
{
    SmallTmpfs small(64);
    if (!small.IsMounted()) {
        GTEST_SKIP() << "needs a small tmpfs (root)";
    }
    TempTree temp;
    // 262144 bytes are meant to exceed the mount, while the four bytes of the other file fit, so
    // the failure comes after one finished copy.
    const QString big = temp.WriteFile("big.bin", QByteArray(256 * 1024, 'x'));
    const QString little = temp.WriteFile("little.txt", "fits");
    const QString out = small.Path() + "/out";
    EXPECT_THROW(IO::CopyFiles({{little, out + "/little.txt"}, {big, out + "/big.bin"}}, false, true), CoreException);
    // Neither a torn copy nor its staging file; the finished one is rolled back.
    EXPECT_EQ(Entries(out), QStringList());

    // The single copy has to clean up after itself as well, but here the exception keeps its
    // specific type.
    EXPECT_THROW(IO::CopyFileQ(big, out + "/big.bin", true), IO::IOException);
    EXPECT_EQ(Entries(out), QStringList());
}

TEST(CopyFiles, CopiesKeepTheSourcesBytesAndPermissions)
{
    TempTree temp;
    const QString source = temp.WriteFile("tool.sh", "#!/bin/sh\n");
    // A mode that newly created files do not usually get, so finding 0750 on the copy shows that
    // it was taken from the source.
    ASSERT_EQ(chmod(source.toUtf8().constData(), 0750), 0);
    IO::CopyFiles({{source, temp.Join("out/tool.sh")}}, false, true);
    EXPECT_EQ(ReadFile(temp.Join("out/tool.sh")), "#!/bin/sh\n");
    struct stat info {};
    ASSERT_EQ(stat(temp.Join("out/tool.sh").toUtf8().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0750u);
    EXPECT_EQ(Entries(temp.Join("out")), QStringList({"tool.sh"}));
}

TEST(CopyFiles, PlainFailureCarriesTheReasonAsAPlainCoreException)
{
    TempTree temp;
    const QString missing = temp.Join("missing");
    try {
        IO::CopyFiles({{missing, temp.Join("x")}}, false, false);
        FAIL() << "no exception";
    } catch (const IO::IOException&) {
        // This handler comes before the one for CoreException, which would otherwise hide that a
        // narrower type got through.
        FAIL() << "the specific kind should not be kept";
    } catch (const CoreException& e) {
        EXPECT_EQ(e.GetReason(), QString("Source file is missing '%1'.").arg(missing));
    }
    // With the second argument true, a missing source is passed over without an exception. An
    // empty list is no error either.
    EXPECT_NO_THROW(IO::CopyFiles({{missing, temp.Join("x")}}, true, false));
    EXPECT_NO_THROW(IO::CopyFiles({}, false, true));
}

TEST(CopyDirectoryRecursively, CopiesHiddenEntriesAndKeepsLinks)
{
    TempTree temp;
    temp.WriteFile("src/.hidden", "h");
    temp.WriteFile("src/sub/.config/file", "c");
    temp.WriteFile("src/sub/plain", "p");
    temp.MakeDir("src/empty");
    ASSERT_TRUE(QFile::link("sub/plain", temp.Join("src/relative-link")));
    // The target does not exist, so copying this entry by reading through the link would fail; it
    // has to be recreated as a link.
    ASSERT_TRUE(QFile::link("/nonexistent/target", temp.Join("src/dangling")));
    ASSERT_TRUE(IO::CopyDirectoryRecursively(temp.Join("src"), temp.Join("dst")));
    EXPECT_EQ(SnapshotTree(temp.Join("dst")), SnapshotTree(temp.Join("src")));
    // The link text "sub/plain" is copied unchanged. It therefore resolves inside the copy and not
    // back to the source folder.
    EXPECT_EQ(QFile::symLinkTarget(temp.Join("dst/relative-link")), temp.Join("dst/sub/plain"));
}

TEST(CopyDirectoryRecursively, ReportsEveryEntryItCouldNotCopy)
{
    TempTree temp;
    temp.WriteFile("src/same", "new");
    temp.WriteFile("dst/same", "old");
    // An existing destination file is not overwritten, and the call reports it by returning false.
    EXPECT_FALSE(IO::CopyDirectoryRecursively(temp.Join("src"), temp.Join("dst")));
    EXPECT_EQ(ReadFile(temp.Join("dst/same")), "old");

    temp.MakeDir("fifo");
    // A pipe is neither a file, a folder nor a link. Opening one for reading normally waits for a
    // writer, so a copy that treated it as a file could hang here.
    ASSERT_EQ(mkfifo(temp.Join("fifo/pipe").toUtf8().constData(), 0600), 0);
    EXPECT_FALSE(IO::CopyDirectoryRecursively(temp.Join("fifo"), temp.Join("fifo-copy")));
    EXPECT_FALSE(IO::CopyDirectoryRecursively(temp.Join("missing"), temp.Join("x")));
}

TEST(MoveFileEntry, ReplacesAnExistingFileInOneStep)
{
    TempTree temp;
    const QString source = temp.WriteFile("a", "new");
    const QString target = temp.WriteFile("b", "old");
    ASSERT_TRUE(IO::MoveFileEntry(source, target));
    EXPECT_FALSE(QFileInfo::exists(source));
    EXPECT_EQ(ReadFile(target), "new");

    // A link at the destination is replaced, its target left alone.
    const QString linkTarget = temp.WriteFile("precious", "keep");
    ASSERT_TRUE(QFile::link(linkTarget, temp.Join("link")));
    ASSERT_TRUE(IO::MoveFileEntry(target, temp.Join("link")));
    EXPECT_FALSE(QFileInfo(temp.Join("link")).isSymLink());
    EXPECT_EQ(ReadFile(temp.Join("link")), "new");
    EXPECT_EQ(ReadFile(linkTarget), "keep");

    // The folders "new" and "new/folder" do not exist and are created by the move.
    EXPECT_TRUE(IO::MoveFileEntry(temp.Join("link"), temp.Join("new/folder/moved")));
    EXPECT_EQ(ReadFile(temp.Join("new/folder/moved")), "new");
}

TEST(MoveFileEntry, RefusesFoldersAndMissingSources)
{
    TempTree temp;
    const QString folder = temp.MakeDir("folder");
    const QString file = temp.WriteFile("file", "f");
    EXPECT_FALSE(IO::MoveFileEntry(temp.Join("missing"), temp.Join("x")));
    EXPECT_FALSE(IO::MoveFileEntry(folder, temp.Join("x")));
    // An existing folder is not replaced by a file, and after the refusal the source must still be
    // in place.
    EXPECT_FALSE(IO::MoveFileEntry(file, folder));
    EXPECT_EQ(ReadFile(file), "f");
}

TEST(EmptyDirectories, RemovedDownAndUpUntilSomethingIsInTheWay)
{
    TempTree temp;
    temp.MakeDir("down/a/b");
    temp.MakeDir("down/c");
    temp.WriteFile("down/d/file");
    // "a" becomes empty only after "a/b" is gone, so children have to be handled before their
    // parent. "down" stays because "d" holds a file.
    IO::RemoveEmptyDirectoriesDown(temp.Join("down"));
    EXPECT_EQ(Entries(temp.Path()), QStringList({"down", "down/d", "down/d/file"}));

    temp.MakeDir("up/x/y");
    temp.WriteFile("up/keep");
    // The last two parts of the path do not exist and are passed over. Then "y" and "x" are
    // removed, and the walk ends at "up", which holds a file.
    IO::RemoveEmptyDirectoriesUp(temp.Join("up/x/y/not/there"));
    EXPECT_FALSE(QFileInfo::exists(temp.Join("up/x")));
    EXPECT_TRUE(QFileInfo::exists(temp.Join("up/keep")));
}

TEST(EmptyDirectories, RemovedUpwardsNoFurtherThanTheStopFolder)
{
    TempTree temp;
    temp.MakeDir("parent/product/logs");
    // The stop folder itself goes when it is empty; its empty parent stays.
    IO::RemoveEmptyDirectoriesUp(temp.Join("parent/product/logs"), temp.Join("parent/product"));
    EXPECT_FALSE(QFileInfo::exists(temp.Join("parent/product")));
    EXPECT_TRUE(QFileInfo(temp.Join("parent")).isDir());

    // A path outside the stop folder is not touched at all.
    temp.MakeDir("elsewhere/empty");
    // The stop folder no longer exists at this point, and the path must still be recognised as
    // lying outside it.
    IO::RemoveEmptyDirectoriesUp(temp.Join("elsewhere/empty"), temp.Join("parent/product"));
    EXPECT_TRUE(QFileInfo(temp.Join("elsewhere/empty")).isDir());
}

TEST(CreateProtectedDirectory, ExistingFolderKeepsItsEmptySubfolders)
{
    TempTree temp;
    temp.MakeDir("home/.config/empty");
    temp.MakeDir("home/Documents");
    // Empty subfolders of a folder that was there before belong to somebody else, so the call must
    // not clear them away.
    EXPECT_TRUE(IO::CreateProtectedDirectory(temp.Join("home"), false));
    EXPECT_EQ(Entries(temp.Join("home")), QStringList({".config", ".config/empty", "Documents"}));

    EXPECT_TRUE(IO::CreateProtectedDirectory(temp.Join("new/deep"), false));
    EXPECT_TRUE(QFileInfo(temp.Join("new/deep")).isDir());
    EXPECT_FALSE(IO::CreateProtectedDirectory("", false));
    EXPECT_FALSE(IO::CreateProtectedDirectory(temp.WriteFile("file"), false));
    // Unlike CreateProtectedDirectory, this function does not make a missing folder but returns
    // false.
    EXPECT_FALSE(IO::ProtectExistingDirectory(temp.Join("missing"), false));
    EXPECT_FALSE(IO::ProtectExistingDirectory("", false));
}

TEST(CreateTestFile, CreatesAFileOfTheSize)
{
    TempTree temp;
    // Size 0 counts as success but leaves no file behind.
    EXPECT_TRUE(IO::CreateTestFile(temp.Join("zero"), 0));
    EXPECT_FALSE(QFileInfo::exists(temp.Join("zero")));
    EXPECT_TRUE(IO::CreateTestFile(temp.Join("a/b/sized"), 12345));
    EXPECT_EQ(QFileInfo(temp.Join("a/b/sized")).size(), 12345);
    temp.WriteFile("blocker");
    EXPECT_FALSE(IO::CreateTestFile(temp.Join("blocker/x"), 10));
}

TEST(CreateTestFile, ALinkAtTheNameLosesItAndItsTargetStaysAsItWas)
{
    TempTree temp;
    const QString target = temp.WriteFile("target.conf", "kept");
    ASSERT_TRUE(QFile::link(target, temp.Join("sized")));
    // Writing through the link would change "target.conf", so the link has to make way for a new
    // file of 100 bytes.
    EXPECT_TRUE(IO::CreateTestFile(temp.Join("sized"), 100));
    EXPECT_FALSE(QFileInfo(temp.Join("sized")).isSymLink());
    EXPECT_EQ(QFileInfo(temp.Join("sized")).size(), 100);
    EXPECT_EQ(ReadFile(target), "kept");
}

TEST(CreateTestFile, LogsThePathAsItIs)
{
    TempTree temp;
    // The markers in the name show whether the message is built with chained arg calls. Given "%1
    // of size %2", filling in the path first would let the size 7 land in the path's own "%1",
    // giving "size%2of7".
    const QString path = temp.Join("size%2of%1");
    // The capture has to exist before the call whose message it counts.
    ThreadLogCapture log;
    EXPECT_TRUE(IO::CreateTestFile(path, 7));
    EXPECT_EQ(log.Count("MESSAGE : Create test file " + path + " of size 7 bytes."), 1)
        << log.Lines().join('\n').toStdString();
}

} // namespace
