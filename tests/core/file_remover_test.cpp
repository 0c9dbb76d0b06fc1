/*
 * Runs the remover on temporary trees and checks the code it reports, what is left on disk and, in
 * some tests, the lines it logs. Two helpers start runs, one for each way of running: both connect
 * a recorder first, because a synchronous run reports before it returns, while the report of an
 * asynchronous one is awaited by turning the event loop. The fixture with an undeletable file runs
 * the remover without privileges and gets the result back through a file. An empty entry list
 * stands for the root itself; a filled one names what to remove.
 */
#include "core/utils/file_remover.h"

#include "tests/core/event_loop_wait.h"
#include "tests/core/return_code_printer.h"
#include "tests/core/thread_log_capture.h"
#include "tests/support/privileges.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

using namespace ZolvaInstaller;
using Core::ReturnCode;
using Core::Utils::FileRemover;
using Testing::TempTree;

namespace {

// Every Completed code the remover emits, in order.
struct CompletedCodes {
    explicit CompletedCodes(FileRemover& remover)
    {
        // Connected without a context object, so an emission calls the lambda directly: after a
        // synchronous run the code is already in the list.
        QObject::connect(&remover, &FileRemover::Completed, [this](ReturnCode code) { codes.append(code); });
    }
    // A list and not just the latest code, so that a second Completed for one run shows up in its
    // size.
    QList<ReturnCode> codes;
};

ReturnCode ExecuteSync(FileRemover& remover)
{
    CompletedCodes completed(remover);
    remover.Execute();
    EXPECT_EQ(completed.codes.size(), 1) << "Execute emits Completed once before it returns";
    // With nothing emitted this gives InvalidCommandLine, which no test here expects, so the
    // caller's comparison fails as well instead of an empty list being indexed.
    return completed.codes.value(0, ReturnCode::InvalidCommandLine);
}

// Starts an asynchronous run and waits for the one Completed it reports.
std::optional<ReturnCode> ExecuteAndWait(FileRemover& remover, bool cancelAtOnce = false)
{
    CompletedCodes completed(remover);
    remover.ExecuteAsync();
    if (cancelAtOnce) {
        remover.Cancel();
    }
    if (!Testing::RunEventLoopUntil([&] { return !completed.codes.isEmpty(); })) {
        // An empty optional equals no code, so a run that does not report fails the caller's
        // comparison.
        return std::nullopt;
    }
    // The loop keeps turning a little after the first code, since a second one could arrive late;
    // the count below would then be 2.
    Testing::RunEventLoopFor(50);
    EXPECT_EQ(completed.codes.size(), 1);
    return completed.codes.first();
}

// Spreads the files over at most ten folders by the last digit of their number: file 13 becomes
// root/d3/f13.txt, and 200 files make 20 in each folder.
QString MakeTree(const TempTree& tree, int files)
{
    for (int i = 0; i < files; ++i) {
        tree.WriteFile(QString("root/d%1/f%2.txt").arg(i % 10).arg(i), "x");
    }
    return tree.Join("root");
}

}  // namespace

TEST(FileRemover, RemovesWholeTreeWithHiddenEntriesAndLinksWithoutFollowingThem)
{
    TempTree tree;
    tree.WriteFile("outside/keep.txt", "keep");
    tree.WriteFile("root/a.txt", "a");
    tree.WriteFile("root/.hidden", "h");
    tree.WriteFile("root/sub/deeper/b.txt", "b");
    tree.MakeDir("root/empty");
    // A link to a folder, one to a file and one to nothing: each has to go as an entry of the
    // tree. The first two lead outside, where a loss would show in the snapshot.
    ASSERT_TRUE(QFile::link(tree.Join("outside"), tree.Join("root/sub/to_outside")));
    ASSERT_TRUE(QFile::link(tree.Join("outside/keep.txt"), tree.Join("root/file_link")));
    ASSERT_TRUE(QFile::link(tree.Join("nowhere"), tree.Join("root/broken")));
    const Testing::TreeSnapshot outside = Testing::SnapshotTree(tree.Join("outside"));

    Testing::ThreadLogCapture log;
    FileRemover remover(tree.Join("root"), {}, true);
    EXPECT_EQ(ExecuteSync(remover), ReturnCode::Success);

    EXPECT_FALSE(Testing::IsPresent(tree.Join("root")));
    EXPECT_EQ(Testing::SnapshotTree(tree.Join("outside")), outside);
    EXPECT_TRUE(remover.GetBlockedFiles().isEmpty());
    const QString absoluteRoot = QDir(tree.Join("root")).absolutePath();
    EXPECT_EQ(log.Count("MESSAGE : <FileRemover> Removing directory: " + absoluteRoot), 1);
    EXPECT_EQ(log.Count("MESSAGE : <FileRemover> Removing file '" + tree.Join("root/.hidden") + "'"), 1);
    EXPECT_EQ(log.Count("MESSAGE : <FileRemover> File '" + tree.Join("root/sub/to_outside") + "' removed"), 1);
}

TEST(FileRemover, RootThatIsAFileALinkOrMissing)
{
    TempTree tree;
    tree.WriteFile("target/inside.txt", "stays");
    ASSERT_TRUE(QFile::link(tree.Join("target"), tree.Join("dir_link")));
    const QString file = tree.WriteFile("single.txt", "x");

    FileRemover linkRemover(tree.Join("dir_link"), {}, false);
    EXPECT_EQ(ExecuteSync(linkRemover), ReturnCode::Success);
    EXPECT_FALSE(Testing::IsPresent(tree.Join("dir_link")));
    EXPECT_TRUE(QFileInfo::exists(tree.Join("target/inside.txt")));

    FileRemover fileRemover(file, {}, false);
    EXPECT_EQ(ExecuteSync(fileRemover), ReturnCode::Success);
    EXPECT_FALSE(Testing::IsPresent(file));

    // Captured from here on, so that the list below can be compared whole: the two lines of a
    // missing root, which is a warning and still Success.
    Testing::ThreadLogCapture log;
    FileRemover missingRemover(tree.Join("missing"), {}, false);
    EXPECT_EQ(ExecuteSync(missingRemover), ReturnCode::Success);
    EXPECT_EQ(log.Lines(), QStringList({"MESSAGE : <FileRemover> Removing file '" + tree.Join("missing") + "'",
                                        "WARNING : <FileRemover> File '" + tree.Join("missing") + "' not found"}));
}

TEST(FileRemover, EntriesRelativeToRootAbsoluteAndEscaping)
{
    TempTree tree;
    tree.WriteFile("r/a.txt");
    tree.WriteFile("r/sub/c.txt");
    tree.WriteFile("r/keep.txt");
    // An ordinary name that happens to begin with two dots: a check for a leading ".." alone would
    // refuse it.
    tree.WriteFile("r/..dots.txt");
    const QString absolute = tree.WriteFile("abs/b.txt");
    const QString neighbour = tree.WriteFile("neighbour.txt", "must stay");

    Testing::ThreadLogCapture log;
    // "sub/../sub/c.txt" resolves to r/sub/c.txt and is removed; "sub/../../neighbour.txt"
    // resolves to a path beside r and is refused, though it begins inside. The absolute path lies
    // outside r too, but is taken as given.
    FileRemover remover(tree.Join("r"),
                        {"a.txt", absolute, "sub/../sub/c.txt", "..dots.txt", "missing.txt", "../neighbour.txt",
                         "sub/../../neighbour.txt"},
                        true);
    EXPECT_EQ(ExecuteSync(remover), ReturnCode::Error);

    EXPECT_FALSE(Testing::IsPresent(tree.Join("r/a.txt")));
    EXPECT_FALSE(Testing::IsPresent(absolute));
    EXPECT_FALSE(Testing::IsPresent(tree.Join("r/sub/c.txt")));
    EXPECT_FALSE(Testing::IsPresent(tree.Join("r/..dots.txt")));
    EXPECT_TRUE(Testing::IsPresent(tree.Join("r/keep.txt")));
    // A run over a list leaves the folder in place, even though its last file has just been
    // removed.
    EXPECT_TRUE(Testing::IsPresent(tree.Join("r/sub")));
    EXPECT_EQ(Testing::ReadFile(neighbour), "must stay");
    EXPECT_TRUE(remover.GetBlockedFiles().isEmpty()) << "refused entries are not blocked files";
    EXPECT_EQ(log.Count("WARNING : <FileRemover> File '" + tree.Join("r/missing.txt") + "' not found"), 1);
    EXPECT_EQ(log.Count("ERROR : <FileRemover> Entry '../neighbour.txt' lies outside of '" + tree.Join("r") +
                        "', not removed"),
              1);
}

TEST(FileRemover, EntryNamingADirectoryIsBlockedAndStopsWithoutContinueOnError)
{
    TempTree tree;
    tree.WriteFile("r/first.txt");
    tree.WriteFile("r/folder/inner.txt");
    tree.WriteFile("r/last.txt");

    for (const bool continueOnError : {false, true}) {
        SCOPED_TRACE(continueOnError ? "continue on error" : "stop at first failure");
        tree.WriteFile("r/first.txt");
        tree.WriteFile("r/last.txt");
        Testing::ThreadLogCapture log;
        FileRemover remover(tree.Join("r"), {"first.txt", "folder", "last.txt"}, continueOnError);
        EXPECT_EQ(ExecuteSync(remover), ReturnCode::Error);

        EXPECT_FALSE(Testing::IsPresent(tree.Join("r/first.txt")));
        EXPECT_TRUE(Testing::IsPresent(tree.Join("r/folder/inner.txt")));
        // last.txt comes after the folder in the list, so it is reached only when the run goes on.
        EXPECT_EQ(Testing::IsPresent(tree.Join("r/last.txt")), !continueOnError);
        EXPECT_EQ(remover.GetBlockedFiles(), QList<QString>({tree.Join("r/folder")}));
        EXPECT_EQ(log.Count("ERROR : <FileRemover> File '" + tree.Join("r/folder") + "' found, cannot remove"), 1);
    }
}

// The tree holds one file that the (unprivileged) remover cannot delete:
// its folder is not writable for it.
class FileRemoverBlocked : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        tree.WriteFile("root/a.txt");
        tree.WriteFile("root/b/c.txt");
        tree.WriteFile("root/locked/stuck.txt", "stuck");
        tree.WriteFile("root/z/later.txt");
        // The folders are opened up before the lock below is put on, so that the lock is the sole
        // obstacle; the other way round this loop would undo it.
        QDirIterator dirs(tree.Path(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        Testing::MakeWorldUsable(tree.Path().toLocal8Bit().constData());
        while (dirs.hasNext()) {
            Testing::MakeWorldUsable(dirs.next().toLocal8Bit().constData());
        }
        if (Testing::IsRoot()) {
            // The remover may change the permissions of its own file.
            if (const passwd* nobody = getpwnam("nobody")) {
                ASSERT_EQ(chown(tree.Join("root/locked/stuck.txt").toLocal8Bit().constData(), nobody->pw_uid, -1), 0);
            }
        }
        chmod(tree.Join("root/locked/stuck.txt").toLocal8Bit().constData(), 0444);
        // Deleting an entry needs write permission on its folder, not on the file, so this is what
        // blocks the removal; the 0444 above is the mode compared afterwards.
        chmod(tree.Join("root/locked").toLocal8Bit().constData(), 0555);
    }
    // Makes the folder writable again before the member tree is destroyed, so that its content can
    // be deleted.
    void TearDown() override { chmod(tree.Join("root/locked").toLocal8Bit().constData(), 0755); }

    TempTree tree;
};

TEST_P(FileRemoverBlocked, LeavesOnlyTheBlockedFileAndItsParents)
{
    const bool continueOnError = GetParam();
    const QString root = tree.Join("root");
    const QString result = tree.Join("result.txt");
    // The outcome travels as text in a file: the code on the first line, then one blocked path per
    // line. Status 1 means that no code was emitted or the file could not be opened.
    const int status = Testing::RunUnprivileged([&] {
        FileRemover remover(root, {}, continueOnError);
        std::optional<ReturnCode> code;
        QObject::connect(&remover, &FileRemover::Completed, [&](ReturnCode c) { code = c; });
        remover.Execute();
        QFile out(result);
        if (!code || !out.open(QIODevice::WriteOnly)) {
            return 1;
        }
        out.write(QString::number(int(*code)).toUtf8() + "\n" + remover.GetBlockedFiles().join("\n").toUtf8());
        return 0;
    });
    ASSERT_EQ(status, 0);
    const QStringList reported = QString::fromUtf8(Testing::ReadFile(result)).split('\n');
    EXPECT_EQ(reported.value(0), QString::number(int(ReturnCode::Error)));
    // The locked folder and the root stay as well, but only the file that could not be removed is
    // reported.
    EXPECT_EQ(reported.mid(1), QStringList({tree.Join("root/locked/stuck.txt")}));

    EXPECT_EQ(Testing::ReadFile(tree.Join("root/locked/stuck.txt")), "stuck");
    EXPECT_FALSE(Testing::IsPresent(tree.Join("root/a.txt")));
    EXPECT_FALSE(Testing::IsPresent(tree.Join("root/b")));
    // "z" sorts after the blocked folder: removed only when the run goes on.
    EXPECT_EQ(Testing::IsPresent(tree.Join("root/z/later.txt")), !continueOnError);
    struct stat info {};
    ASSERT_EQ(stat(tree.Join("root/locked/stuck.txt").toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0444u) << "a file that stays keeps its permissions";
}

INSTANTIATE_TEST_SUITE_P(ContinueOnError, FileRemoverBlocked, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "GoesOn" : "Stops"; });

TEST(FileRemover, AsyncRunRemovesTreeAndReportsOnce)
{
    TempTree tree;
    const QString root = MakeTree(tree, 200);
    FileRemover remover(root, {}, true);
    EXPECT_EQ(ExecuteAndWait(remover), ReturnCode::Success);
    EXPECT_FALSE(Testing::IsPresent(root));
}

TEST(FileRemover, CancelDuringAsyncRunReportsCancel)
{
    TempTree tree;
    // Large enough that the worker cannot delete it all before the cancel,
    // even on a loaded machine.
    const QString root = MakeTree(tree, 5000);
    FileRemover remover(root, {}, true);
    EXPECT_EQ(ExecuteAndWait(remover, true), ReturnCode::Cancel);
    EXPECT_TRUE(Testing::IsPresent(root)) << "the run stops before the rest of the tree";

    // Even a run that deletes everything it was given reports the cancel.
    const QString single = tree.WriteFile("single.txt");
    FileRemover singleRemover(single, {}, true);
    EXPECT_EQ(ExecuteAndWait(singleRemover, true), ReturnCode::Cancel);
    EXPECT_FALSE(Testing::IsPresent(single));
}

TEST(FileRemover, CancelBeforeARunDoesNotReachIt)
{
    TempTree tree;
    const QString first = tree.WriteFile("first.txt");
    FileRemover syncRemover(first, {}, true);
    // Nothing is running yet, so there is nothing to cancel, and the request must not be kept for
    // the next run.
    syncRemover.Cancel();
    EXPECT_EQ(ExecuteSync(syncRemover), ReturnCode::Success);
    EXPECT_FALSE(Testing::IsPresent(first));

    const QString second = tree.WriteFile("second.txt");
    FileRemover asyncRemover(second, {}, true);
    asyncRemover.Cancel();
    asyncRemover.Cancel();
    EXPECT_EQ(ExecuteAndWait(asyncRemover), ReturnCode::Success);
    EXPECT_FALSE(Testing::IsPresent(second));
}

TEST(FileRemover, DestroyedDuringAsyncRunStopsAndWaitsForIt)
{
    TempTree tree;
    const QString root = MakeTree(tree, 3000);
    {
        FileRemover remover(root, {}, true);
        // No wait and no event loop: the remover is destroyed at the closing brace while its run
        // may still be going.
        remover.ExecuteAsync();
    }
    // The copy has stopped: nothing changes any more.
    const Testing::TreeSnapshot after = Testing::SnapshotTree(root);
    Testing::RunEventLoopFor(100);
    EXPECT_EQ(Testing::SnapshotTree(root), after);
    EXPECT_TRUE(Testing::IsPresent(root));
    // Of 3000 files more than 2000 entries are left: a destructor that let the run finish would
    // leave none.
    EXPECT_GT(after.size(), 2000);
}
