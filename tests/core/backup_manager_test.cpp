/*
 * Runs BackupManager against real folder trees and checks what a backup saves, what a restore
 * brings back and what stays on disk after failures and cancellation. Most tests build a tree,
 * take a snapshot, create a backup, damage or cancel something and compare a new snapshot with the
 * first. Log captures pin the exact messages, and Reports collects the signals of the asynchronous
 * calls. Those tests have to run the event loop before they read the results, except where a call
 * fails before it starts its work.
 */
#include "core/utils/backup_manager.h"

#include "tests/core/event_loop_wait.h"
#include "tests/core/return_code_printer.h"
#include "tests/core/thread_log_capture.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace ZolvaInstaller;
using Core::ReturnCode;
using Core::Utils::BackupManager;
using Core::Utils::OperationType;
using Testing::TempTree;

namespace {

// Gives the text stored in the link, not a resolved path, so a relative link that was rewritten as
// an absolute one would be noticed.
QString LinkText(const QString& path)
{
    return QString::fromStdString(std::filesystem::read_symlink(path.toStdString()).string());
}

// What a manager reports through its signals.
struct Reports {
    explicit Reports(BackupManager& manager)
    {
        // The connections have no context object, so they last until the manager is destroyed or
        // its signals are disconnected.
        QObject::connect(&manager, &BackupManager::AsyncOperationCompleted,
                         [this](ReturnCode code) { completed.append(code); });
        QObject::connect(&manager, &BackupManager::ProgressChanged,
                         [this](const QString&, OperationType, qlonglong total) { totals.append(total); });
    }
    // Waits for the first completion, then a little longer for extra ones.
    bool WaitForCompletion()
    {
        const bool arrived = Testing::RunEventLoopUntil([this] { return !completed.isEmpty(); });
        // The extra 50 ms give a wrong second completion time to arrive, so that comparing the
        // whole list catches it.
        Testing::RunEventLoopFor(50);
        return arrived;
    }
    QList<ReturnCode> completed;
    QList<qlonglong> totals;
};

// An application folder with nested, hidden and empty folders, a link and
// a link to nothing.
QString MakeApp(const TempTree& tree, int extraFiles = 0)
{
    // The sizes matter to the estimates below: "alpha" has 5 bytes, the script 10 and x.so 4096.
    tree.WriteFile("app/a.txt", "alpha");
    tree.WriteFile("app/bin/tool", "#!/bin/sh\n");
    QFile::setPermissions(tree.Join("app/bin/tool"),
                          QFile::permissions(tree.Join("app/bin/tool")) | QFileDevice::ExeOwner);
    tree.WriteFile("app/lib/deep/x.so", QByteArray(4096, 'x'));
    tree.WriteFile("app/.hidden", "hidden");
    tree.WriteFile("app/.cache/c", "cache");
    tree.MakeDir("app/empty/inner");
    // The link is relative to its own folder, so it also resolves inside a backup that has the
    // same layout.
    QFile::link("lib/deep/x.so", tree.Join("app/current"));
    QFile::link("nowhere", tree.Join("app/broken"));
    for (int i = 0; i < extraFiles; ++i) {
        // Spreads the files over at most 20 folders: with 100 extra files, d0 to d19 get five
        // each, and file 23 becomes app/many/d3/f23.
        tree.WriteFile(QString("app/many/d%1/f%2").arg(i % 20).arg(i), QByteArray(100, 'm'));
    }
    return tree.Join("app");
}

}  // namespace

// What a backup of MakeApp's tree brings back: everything but the hidden
// entries and the link to nothing.
Testing::TreeSnapshot WithoutUnsaved(Testing::TreeSnapshot snapshot)
{
    // Keys are paths relative to the tree, so the test on the first character drops ".cache/c"
    // together with ".cache". It would not find a hidden entry inside a visible folder.
    snapshot.removeIf([](const auto& entry) { return entry.key().startsWith('.') || entry.key() == "broken"; });
    return snapshot;
}

// Damages done to the application between its backup and the restore.
struct Damage {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    // Gets the whole temporary tree, not just app, so its paths start with "app/".
    std::function<void(const TempTree&)> apply;
    // Whether the entries a backup leaves out survive the damage.
    bool unsavedSurvive;
};

// Each test of this suite runs once for every Damage listed in the instantiation below.
class BackupRoundTrip : public ::testing::TestWithParam<Damage> {};

TEST_P(BackupRoundTrip, LeavesTheDirectoryAsItWasAndNoBackupBehind)
{
    TempTree tree;
    const QString app = MakeApp(tree);
    Testing::ThreadLogCapture log;
    BackupManager manager(app, {});
    const Testing::TreeSnapshot before = Testing::SnapshotTree(app);
    ASSERT_EQ(manager.CreateBackup(QString()), ReturnCode::Success);
    // An empty content list means the whole directory, and the manager warns about it once.
    EXPECT_EQ(log.Count("WARNING : <BackupManager>: Backup File List is Empty"), 1);

    // Without a given name the backup goes beside the directory, as its name plus "_backup".
    const QString backup = tree.Join("app_backup");
    EXPECT_TRUE(QFileInfo::exists(backup + "/a.txt"));
    EXPECT_EQ(LinkText(backup + "/current"), "lib/deep/x.so");
    EXPECT_TRUE(QFileInfo(backup + "/empty/inner").isDir()) << "empty folders are recreated";
    EXPECT_FALSE(Testing::IsPresent(backup + "/.hidden"));
    EXPECT_FALSE(Testing::IsPresent(backup + "/.cache"));
    EXPECT_FALSE(Testing::IsPresent(backup + "/broken"));
    // The link comes before the regular files, and folders are not listed, not even the empty one
    // that was recreated.
    EXPECT_EQ(manager.GetBackupFileList(), QList<QString>({"current", "a.txt", "bin/tool", "lib/deep/x.so"}));
    // Only the bytes of regular files count: 5 + 10 + 4096 = 4111. The link adds nothing.
    EXPECT_EQ(manager.EstimateRemoveBackupTask(), 5 + 10 + 4096);
    // Twice the saved bytes, 8222. A successful restore also removes the backup, as the checks
    // after it show.
    EXPECT_EQ(manager.EstimateRestoreTask(), 2 * (5 + 10 + 4096));

    GetParam().apply(tree);
    EXPECT_EQ(manager.Restore(), ReturnCode::Success);

    // Entries that were never saved can only be there if the damage spared them, so the expected
    // tree depends on the parameter.
    EXPECT_EQ(Testing::SnapshotTree(app), GetParam().unsavedSurvive ? before : WithoutUnsaved(before));
    EXPECT_FALSE(Testing::IsPresent(backup));
    EXPECT_EQ(manager.EstimateRemoveBackupTask(), 0);
    // No line of the whole run, creation included, may report an error or mention the backup
    // directory.
    EXPECT_TRUE(log.Lines().filter(QRegularExpression("ERROR|backup directory")).isEmpty())
        << log.Lines().join('\n').toStdString();
}

// The record of a backup lets a manager of a later process (one made from
// the record alone) restore it and remove it.
TEST_P(BackupRoundTrip, AManagerMadeFromTheRecordRestoresAsTheCreatorWould)
{
    TempTree tree;
    const QString app = MakeApp(tree);
    const Testing::TreeSnapshot before = Testing::SnapshotTree(app);
    const QString record = tree.Join("app.record");
    {
        // The creator is destroyed at the end of this scope. The backup must outlive it, and only
        // the record file carries its state on.
        BackupManager creator(app, {});
        ASSERT_EQ(creator.CreateBackup(QString()), ReturnCode::Success);
        ASSERT_EQ(creator.SaveRecord(record), ReturnCode::Success);
    }
    GetParam().apply(tree);

    // The adopted manager is told neither the directory nor the backup's place; both have to come
    // from the record.
    const std::unique_ptr<BackupManager> adopted = BackupManager::FromRecord(record);
    ASSERT_NE(adopted, nullptr);
    EXPECT_EQ(adopted->GetBackupFileList(), QList<QString>({"current", "a.txt", "bin/tool", "lib/deep/x.so"}));
    EXPECT_EQ(adopted->Restore(), ReturnCode::Success);
    EXPECT_EQ(Testing::SnapshotTree(app), GetParam().unsavedSurvive ? before : WithoutUnsaved(before));
    EXPECT_FALSE(Testing::IsPresent(tree.Join("app_backup")));
}

INSTANTIATE_TEST_SUITE_P(
    BackupManager, BackupRoundTrip,
    ::testing::Values(Damage{"FilesChangedAndFoldersRemoved",
                             [](const TempTree& tree) {
                                 // One damage of each kind: changed content, a missing file, a
                                 // missing folder with content, a missing link and missing empty
                                 // folders. The hidden entries and the broken link are not
                                 // touched.
                                 tree.WriteFile("app/a.txt", "broken");
                                 QFile::remove(tree.Join("app/bin/tool"));
                                 QDir(tree.Join("app/lib")).removeRecursively();
                                 QFile::remove(tree.Join("app/current"));
                                 QDir(tree.Join("app/empty")).removeRecursively();
                             },
                             true},
                      Damage{"WholeDirectoryRemoved",
                             [](const TempTree& tree) { QDir(tree.Join("app")).removeRecursively(); }, false}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

TEST(BackupManager, RestoreWithoutItsBackupCopyKeepsTheLiveFile)
{
    TempTree tree;
    tree.WriteFile("app/a.txt", "live");
    tree.WriteFile("app/sub/b.txt", "live too");
    BackupManager manager(tree.Join("app"), {"a.txt", "sub/b.txt"});
    ASSERT_EQ(manager.CreateBackup(tree.Join("bak")), ReturnCode::Success);
    // One of the two copies is lost behind the manager's back, so the restore cannot be completed.
    ASSERT_TRUE(QFile::remove(tree.Join("bak/a.txt")));

    Testing::ThreadLogCapture log;
    EXPECT_EQ(manager.Restore(), ReturnCode::Error);
    EXPECT_EQ(log.Lines().last(), "ERROR : <BackupManager>: Cannot copy '" + tree.Join("bak/a.txt") + "'");
    // The live file must not be removed or emptied before its copy is known to be readable.
    EXPECT_EQ(Testing::ReadFile(tree.Join("app/a.txt")), "live");
    EXPECT_EQ(Testing::ReadFile(tree.Join("app/sub/b.txt")), "live too");
    // Hidden entries are listed too, so a half-made temporary copy would show up.
    EXPECT_EQ(QDir(tree.Join("app")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"a.txt", "sub"}))
        << "nothing is left beside the files";
    EXPECT_EQ(Testing::ReadFile(tree.Join("bak/sub/b.txt")), "live too") << "a failed restore keeps the backup";
}

TEST(BackupManager, FailedCreationRecordsNoLinkAndALaterRestoreKeepsTheLiveOnes)
{
    TempTree tree;
    const QString app = MakeApp(tree);
    const Testing::TreeSnapshot before = Testing::SnapshotTree(app);
    // A folder where the backup needs a file: the creation fails after its
    // first file and before any link is copied.
    tree.WriteFile("bak/bin/tool/in-the-way", "x");
    BackupManager manager(app, {});
    ASSERT_EQ(manager.CreateBackup(tree.Join("bak")), ReturnCode::Error);
    // A failed creation counts as no backup at all, even though its first file had already been
    // copied.
    EXPECT_EQ(manager.EstimateRemoveBackupTask(), 0);

    Testing::ThreadLogCapture log;
    // A restore that trusted a list from the failed creation could replace live links with copies
    // that were never made. It has to refuse before it touches anything.
    EXPECT_EQ(manager.Restore(), ReturnCode::Error);
    EXPECT_EQ(log.Lines(), QStringList({"ERROR : <BackupManager>: No backup to restore from"}));
    EXPECT_EQ(Testing::SnapshotTree(app), before);
    EXPECT_EQ(LinkText(app + "/current"), "lib/deep/x.so");
}

TEST(BackupManager, RestoreThatCannotMakeAFolderSaysSo)
{
    TempTree tree;
    const QString app = MakeApp(tree);
    BackupManager manager(app, {});
    ASSERT_EQ(manager.CreateBackup(QString()), ReturnCode::Success);
    QDir(tree.Join("app/empty")).removeRecursively();
    // A file now has the name of the folder that the backup recreates, so "empty/inner" cannot be
    // made.
    tree.WriteFile("app/empty", "a file where a folder was");

    Testing::ThreadLogCapture log;
    EXPECT_EQ(manager.Restore(), ReturnCode::Error);
    EXPECT_EQ(log.Lines().last(), "ERROR : <BackupManager>: Cannot restore directory 'empty/inner'");
    // The restore does not clear the obstacle away: the file in its place is kept, and so is the
    // backup.
    EXPECT_EQ(Testing::ReadFile(tree.Join("app/empty")), "a file where a folder was");
    EXPECT_TRUE(QFileInfo::exists(tree.Join("app_backup/a.txt")));
}

TEST(BackupManager, ARecordThatIsMissingOrMalformedGivesNoManager)
{
    TempTree tree;
    EXPECT_EQ(BackupManager::FromRecord(tree.Join("missing.record")), nullptr);
    // The fields are percent-encoded and separated by tabs. One text lacks the directory line, one
    // adds an unknown key and one has a third field on the directory line; each must be rejected
    // as a whole.
    for (const char* text : {"", "backup\t%2Ftmp\n", "directory\t%2Fa\nbackup\t%2Fb\nsomething\tx\n",
                             "directory\t%2Fa\tb\nbackup\t%2Fb\n"}) {
        tree.WriteFile("bad.record", text);
        EXPECT_EQ(BackupManager::FromRecord(tree.Join("bad.record")), nullptr) << text;
    }
}

TEST(BackupManager, ContentEntriesAreCleanedCheckedAndDeduplicated)
{
    TempTree tree;
    tree.WriteFile("d/app/a.txt", "a");
    // The name starts with two dots but lies inside the directory, so a check that only looks for
    // a leading ".." would wrongly refuse it.
    tree.WriteFile("d/app/..dots", "d");
    tree.WriteFile("d/app/sub/b.txt", "b");
    tree.WriteFile("d/x", "outside");
    QFile::link("sub/b.txt", tree.Join("d/app/ln"));
    const QString outside = tree.Join("d/x");

    Testing::ThreadLogCapture log;
    // Paths are cleaned before they are judged: "./sub//b.txt" becomes "sub/b.txt" and is kept,
    // while "sub/../../x" becomes "../x" and is refused. Folders and missing names are skipped,
    // and none of this makes the creation fail.
    BackupManager manager(tree.Join("d/app"), {"a.txt", "a.txt", "../x", "sub", "ln", outside, "sub/../../x",
                                               "./sub//b.txt", "..dots", "missing"});
    ASSERT_EQ(manager.CreateBackup(tree.Join("saved")), ReturnCode::Success);

    // The link moves to the front although it was given later; the files keep the order of the
    // content list.
    EXPECT_EQ(manager.GetBackupFileList(), QList<QString>({"ln", "a.txt", "sub/b.txt", "..dots"}));
    EXPECT_EQ(LinkText(tree.Join("saved/ln")), "sub/b.txt");
    // Joined to the backup folder, "../x" would land beside it, and with the dots stripped inside
    // it. Neither place may have a copy.
    EXPECT_FALSE(Testing::IsPresent(tree.Join("saved/x")));
    EXPECT_FALSE(Testing::IsPresent(tree.Join("x")));
    for (const QString& line : {
             QString("WARNING : <BackupManager>: Duplicated content entry 'a.txt', skipping backup"),
             QString("WARNING : <BackupManager>: Content entry '../x' out of directory, skipping backup"),
             QString("WARNING : <BackupManager>: Content entry '%1' out of directory, skipping backup").arg(outside),
             QString("WARNING : <BackupManager>: Content entry 'sub/../../x' out of directory, skipping backup"),
             QString("WARNING : <BackupManager>: Entry 'sub' is not a file and not a symlink, skipping backup"),
             QString("WARNING : <BackupManager>: Entry 'missing' is not a file and not a symlink, skipping backup"),
         }) {
        // Exactly one line for each rejected entry, so nothing is dropped silently or reported
        // twice.
        EXPECT_EQ(log.Count(line), 1) << line.toStdString();
    }

    // Removing the backup never reaches the folder that was backed up.
    EXPECT_EQ(manager.RemoveBackup(), ReturnCode::Success);
    EXPECT_FALSE(Testing::IsPresent(tree.Join("saved")));
    EXPECT_EQ(Testing::ReadFile(outside), "outside");
    EXPECT_EQ(Testing::ReadFile(tree.Join("d/app/a.txt")), "a");
    EXPECT_EQ(Testing::ReadFile(tree.Join("d/app/sub/b.txt")), "b");
    EXPECT_TRUE(Testing::IsPresent(tree.Join("d/app/ln")));
}

TEST(BackupManager, SecondCreationReportsDuplicates)
{
    TempTree tree;
    tree.WriteFile("app/a.txt");
    BackupManager manager(tree.Join("app"), {"a.txt"});
    ASSERT_EQ(manager.CreateBackup(tree.Join("one")), ReturnCode::Success);
    Testing::ThreadLogCapture log;
    // The manager still knows a.txt from the first creation. It logs the duplicate but copies the
    // file into the new folder, and the list does not grow.
    ASSERT_EQ(manager.CreateBackup(tree.Join("two")), ReturnCode::Success);
    EXPECT_EQ(log.Count("WARNING : <BackupManager>: Duplicated content entry 'a.txt', skipping backup"), 1);
    EXPECT_TRUE(QFileInfo::exists(tree.Join("two/a.txt")));
    EXPECT_EQ(manager.GetBackupFileList(), QList<QString>({"a.txt"}));
}

TEST(BackupManager, BackupIntoTheDirectoryItselfIsRefused)
{
    TempTree tree;
    tree.WriteFile("app/a.txt", "precious");
    QFile::link(tree.Join("app"), tree.Join("app_link"));
    // Three spellings of the same folder: plain, with a trailing slash and through a link.
    // Comparing the path texts alone would let the last two pass.
    for (const QString& name : {tree.Join("app"), tree.Join("app/"), tree.Join("app_link")}) {
        SCOPED_TRACE(name.toStdString());
        BackupManager manager(tree.Join("app"), {"a.txt"});
        EXPECT_EQ(manager.CreateBackup(name), ReturnCode::Error);
        // The refused folder must not be remembered as a backup, or this removal would delete the
        // application itself.
        EXPECT_EQ(manager.RemoveBackup(), ReturnCode::Error);
        EXPECT_EQ(Testing::ReadFile(tree.Join("app/a.txt")), "precious");
    }
}

TEST(BackupManager, MissingDirectory)
{
    TempTree tree;
    BackupManager manager(tree.Join("gone"), {});
    const QString errorLine = "ERROR : <BackupManager>: Directory '" + tree.Join("gone") + "' does not exist";
    {
        // The scope ends this capture, so that the next one holds only the lines of the
        // asynchronous call.
        Testing::ThreadLogCapture log;
        EXPECT_EQ(manager.CreateBackup(QString()), ReturnCode::Error);
        EXPECT_EQ(log.Lines(), QStringList({errorLine}));
    }
    Testing::ThreadLogCapture log;
    Reports reports(manager);
    // The failure is found before any work starts, so the completion comes without the event loop
    // running.
    manager.CreateBackupAsync(QString());
    EXPECT_EQ(reports.completed, QList<ReturnCode>({ReturnCode::Error})) << "reported before the call returns";
    EXPECT_EQ(log.Lines(), QStringList({errorLine, "ERROR : <BackupManager>: Cannot start creating backup"}));
    EXPECT_EQ(manager.EstimateCreateBackupTask(), 0);
    EXPECT_FALSE(Testing::IsPresent(tree.Join("gone_backup")));
}

TEST(BackupManager, FreshManagerHasNothingToRestoreOrRemove)
{
    TempTree tree;
    tree.WriteFile("app/a.txt");
    BackupManager manager(tree.Join("app"), {});
    // Nothing is running yet, so this must have no effect; a cancel flag that stayed set would end
    // the creation below with Cancel.
    manager.Cancel();
    EXPECT_EQ(manager.Restore(), ReturnCode::Error);
    EXPECT_EQ(manager.RemoveBackup(), ReturnCode::Error);
    EXPECT_EQ(manager.EstimateRemoveBackupTask(), 0);
    // The early Cancel does not reach a later operation.
    Reports reports(manager);
    manager.CreateBackupAsync(QString());
    ASSERT_TRUE(reports.WaitForCompletion());
    EXPECT_EQ(reports.completed, QList<ReturnCode>({ReturnCode::Success}));
}

TEST(BackupManager, EstimatesAreSixtyFourBit)
{
    TempTree tree;
    tree.WriteFile("app/small", "12345");
    {
        QFile big(tree.Join("app/big.bin"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // 3 << 30 is 3221225472, more than a signed 32-bit number can hold (2147483647), so a
        // narrower sum would come out wrong.
        ASSERT_TRUE(big.resize(qint64(3) << 30)); // sparse: takes no space
    }
    QFile::link("big.bin", tree.Join("app/ln"));
    BackupManager manager(tree.Join("app"), {});
    // The link points to the big file; following it would count those 3 GiB twice.
    EXPECT_EQ(manager.EstimateCreateBackupTask(), (qint64(3) << 30) + 5) << "links count nothing";
}

TEST(BackupManager, AsyncRoundTripReportsRisingProgressAndOneCompletionEach)
{
    TempTree tree;
    const QString app = MakeApp(tree, 100);
    const Testing::TreeSnapshot before = Testing::SnapshotTree(app);
    BackupManager manager(app, {});
    // Taken before the creation starts, since the final progress total is checked against it.
    const qint64 estimate = manager.EstimateCreateBackupTask();

    Reports creation(manager);
    manager.CreateBackupAsync(tree.Join("bak"));
    ASSERT_TRUE(creation.WaitForCompletion());
    EXPECT_EQ(creation.completed, QList<ReturnCode>({ReturnCode::Success}));
    // Equal neighbours pass: the total may stand still but must never go back.
    EXPECT_TRUE(std::is_sorted(creation.totals.cbegin(), creation.totals.cend()));
    // One more than the bytes for every file and link.
    EXPECT_EQ(creation.totals.last(), estimate + manager.GetBackupFileList().size() + 4096);
    // Detaches `creation`, which is still alive, so that the signals of the restore reach only the
    // second Reports.
    QObject::disconnect(&manager, nullptr, nullptr, nullptr);

    QDir(app).removeRecursively();
    Reports restore(manager);
    manager.RestoreAsync();
    ASSERT_TRUE(restore.WaitForCompletion());
    EXPECT_EQ(restore.completed, QList<ReturnCode>({ReturnCode::Success}));
    EXPECT_TRUE(std::is_sorted(restore.totals.cbegin(), restore.totals.cend()));
    QDir(app + "/.cache").removeRecursively(); // hidden entries are not part of a backup
    Testing::TreeSnapshot expected = before;
    // With the folder gone, the restore can bring back only what was saved, so the entries a
    // backup leaves out are taken from the expected tree.
    expected.remove(".hidden");
    expected.remove(".cache");
    expected.remove(".cache/c");
    expected.remove("broken");
    EXPECT_EQ(Testing::SnapshotTree(app), expected);
    EXPECT_FALSE(Testing::IsPresent(tree.Join("bak")));
}

TEST(BackupManager, CancelledAsyncCreationReportsCancelOnceAndLeavesOriginalUntouched)
{
    TempTree tree;
    // 2000 extra files keep the worker busy long enough for the cancel to reach it before the
    // copying ends.
    const QString app = MakeApp(tree, 2000);
    const Testing::TreeSnapshot before = Testing::SnapshotTree(app);
    BackupManager manager(app, {});
    Reports reports(manager);
    manager.CreateBackupAsync(QString());
    manager.Cancel();
    ASSERT_TRUE(reports.WaitForCompletion());

    // One completion in all: the cancel is reported as the result of the creation, not in addition
    // to it.
    EXPECT_EQ(reports.completed, QList<ReturnCode>({ReturnCode::Cancel}));
    // The cancel may arrive before the first progress report, and then there is no total to check.
    if (!reports.totals.isEmpty()) {
        EXPECT_EQ(reports.totals.last(), 0) << "progress falls back as the copies are removed";
    }
    EXPECT_EQ(Testing::SnapshotTree(app), before);
    EXPECT_FALSE(Testing::IsPresent(app + "_backup"));
    EXPECT_EQ(manager.RemoveBackup(), ReturnCode::Error) << "nothing is left to remove";
}

TEST(BackupManager, AsyncRemovalWithoutBackupFolder)
{
    TempTree tree;
    tree.WriteFile("app/a.txt");
    BackupManager manager(tree.Join("app"), {});
    ASSERT_EQ(manager.CreateBackup(tree.Join("bak")), ReturnCode::Success);
    // The manager still has a backup on record, but its folder is gone.
    QDir(tree.Join("bak")).removeRecursively();

    Testing::ThreadLogCapture log;
    Reports reports(manager);
    manager.RemoveBackupAsync();
    // Reported before RemoveBackupAsync returns, as no event loop has run since the call.
    EXPECT_EQ(reports.completed, QList<ReturnCode>({ReturnCode::Error}));
    EXPECT_EQ(log.Lines(), QStringList({"ERROR : <BackupManager>: Cannot remove backup: directory '" +
                                        tree.Join("bak") + "' does not exist"}));
}

TEST(BackupManager, DestroyedDuringAsyncCreationInterruptsAndWaits)
{
    TempTree tree;
    const QString app = MakeApp(tree, 2000);
    const Testing::TreeSnapshot before = Testing::SnapshotTree(app);
    {
        // The destructor runs while the copying is under way. It has to stop the worker and wait
        // for it, or the thread would go on using a destroyed manager.
        BackupManager manager(app, {});
        manager.CreateBackupAsync(QString());
    }
    // The worker is gone and has undone its partial backup.
    EXPECT_FALSE(Testing::IsPresent(app + "_backup"));
    EXPECT_EQ(Testing::SnapshotTree(app), before);
    // Handles whatever the worker left queued for this thread, so that an event which still needs
    // the manager would show up within this test.
    Testing::RunEventLoopFor(50);
}
