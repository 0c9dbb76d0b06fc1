#include "core/utils/backup_worker.h"

#include "tests/core/return_code_printer.h"
#include "tests/core/thread_log_capture.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using Core::ReturnCode;
using Core::Utils::BackupWorker;
using Core::Utils::OperationType;
using Testing::TempTree;

namespace {

// The manager's side of a backup: the record the workers update, and the
// signals of each worker it makes.
class BackupWorkerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.WriteFile("src/a.txt", "aaa");
        tree.WriteFile("src/empty");
        tree.WriteFile("src/sub/b.txt", "bbbbb");
        ASSERT_TRUE(QFile::link("a.txt", tree.Join("src/ln")));
        links.insert("ln", "a.txt");
        source = QDir(tree.Join("src"));
        backup = QDir(tree.Join("backup"));
    }

    std::unique_ptr<BackupWorker> Worker(QList<QString> files, QList<QString> folders, bool signalsOn = true)
    {
        auto worker = std::make_unique<BackupWorker>(source, backup, std::move(files), std::move(folders), links,
                                                     backedUpFiles, createdFolders, signalsOn);
        QObject::connect(worker.get(), &BackupWorker::ProgressChanged,
                         [this](const QString& entry, OperationType operation, qlonglong total) {
                             progress.append({entry, operation, total});
                         });
        QObject::connect(worker.get(), &BackupWorker::Completed, [this](ReturnCode code) { completed.append(code); });
        return worker;
    }

    ReturnCode Create(QList<QString> files = {"a.txt", "empty", "sub/b.txt"})
    {
        return Worker(std::move(files), {".", "sub"})->CreateBackup();
    }

    QList<qlonglong> Totals() const
    {
        QList<qlonglong> totals;
        for (const auto& step : progress) {
            totals.append(step.total);
        }
        return totals;
    }

    struct Progress {
        QString entry;
        OperationType operation;
        qlonglong total;
    };

    TempTree tree;
    QDir source;
    QDir backup;
    QMap<QString, QString> links;
    QList<QString> backedUpFiles;
    QList<QString> createdFolders;
    QList<Progress> progress;
    QList<ReturnCode> completed;
};

}  // namespace

TEST_F(BackupWorkerTest, CreationCopiesFoldersFilesThenLinksAndCountsProgress)
{
    Testing::ThreadLogCapture log;
    EXPECT_EQ(Create(), ReturnCode::Success);

    EXPECT_EQ(Testing::ReadFile(backup.filePath("a.txt")), "aaa");
    EXPECT_EQ(Testing::ReadFile(backup.filePath("sub/b.txt")), "bbbbb");
    EXPECT_EQ(QFileInfo(backup.filePath("ln")).symLinkTarget(), backup.filePath("a.txt"));
    EXPECT_EQ(backedUpFiles, QList<QString>({"a.txt", "empty", "sub/b.txt"}));
    EXPECT_EQ(createdFolders, QList<QString>({backup.path(), backup.filePath("sub")}));
    // Bytes plus one per file or link; a link counts its target's size.
    EXPECT_EQ(Totals(), QList<qlonglong>({4, 5, 11, 15}));
    EXPECT_EQ(progress.last().entry, "ln");
    EXPECT_EQ(progress.last().operation, OperationType::CopyLink);
    EXPECT_EQ(completed, QList<ReturnCode>({ReturnCode::Success}));
    EXPECT_EQ(log.Lines(), QStringList({
                               "MESSAGE : <BackupManager>: Created folder: " + backup.path(),
                               "MESSAGE : <BackupManager>: Created folder: " + backup.filePath("sub"),
                               "MESSAGE : <BackupManager>: Copied file: " + source.filePath("a.txt"),
                               "MESSAGE : <BackupManager>: Copied file: " + source.filePath("empty"),
                               "MESSAGE : <BackupManager>: Copied file: " + source.filePath("sub/b.txt"),
                               "MESSAGE : <BackupManager>: Copied link: ln",
                           }));
}

TEST_F(BackupWorkerTest, SignalsOffReportsNothing)
{
    EXPECT_EQ(Worker({"a.txt"}, {"."}, false)->CreateBackup(), ReturnCode::Success);
    EXPECT_TRUE(progress.isEmpty());
    EXPECT_TRUE(completed.isEmpty());
}

TEST_F(BackupWorkerTest, ExistingFileInBackupIsReplacedAndExistingFolderNotRecorded)
{
    tree.WriteFile("backup/a.txt", "old");
    EXPECT_EQ(Create({"a.txt"}), ReturnCode::Success);
    EXPECT_EQ(Testing::ReadFile(backup.filePath("a.txt")), "aaa");
    EXPECT_EQ(createdFolders, QList<QString>({backup.filePath("sub")}));
}

TEST_F(BackupWorkerTest, FailedCreationIsUndone)
{
    tree.WriteFile("backup/unrelated.txt", "stays");
    Testing::ThreadLogCapture log;
    EXPECT_EQ(Create({"a.txt", "sub/b.txt", "missing.txt", "empty"}), ReturnCode::Error);

    EXPECT_EQ(completed, QList<ReturnCode>({ReturnCode::Error}));
    EXPECT_FALSE(Testing::IsPresent(backup.filePath("a.txt")));
    EXPECT_FALSE(Testing::IsPresent(backup.filePath("sub")));
    EXPECT_TRUE(Testing::IsPresent(backup.filePath("unrelated.txt"))) << "only what the creation made is removed";
    EXPECT_EQ(log.Lines().last(), "ERROR : <BackupManager>: Cannot copy '" + source.filePath("missing.txt") + "'");
    EXPECT_TRUE(createdFolders.isEmpty());
    // The link was never copied: it is no part of the backup.
    EXPECT_TRUE(backedUpFiles.isEmpty());
    EXPECT_TRUE(links.isEmpty());

    // So a later restore has nothing to bring back and leaves the live link.
    EXPECT_EQ(Worker(backedUpFiles, {})->Restore(), ReturnCode::Error);
    EXPECT_EQ(QFileInfo(tree.Join("src/ln")).symLinkTarget(), tree.Join("src/a.txt"));
}

TEST_F(BackupWorkerTest, InterruptedCreationRecordsNoLink)
{
    auto worker = Worker({"a.txt", "empty", "sub/b.txt"}, {".", "sub"});
    QObject::connect(worker.get(), &BackupWorker::ProgressChanged, worker.get(), [&] { worker->Interrupt(); });
    EXPECT_EQ(worker->CreateBackup(), ReturnCode::Cancel);
    EXPECT_EQ(Totals(), QList<qlonglong>({4, 0}));
    EXPECT_TRUE(backedUpFiles.isEmpty());
    EXPECT_TRUE(createdFolders.isEmpty());
    EXPECT_TRUE(links.isEmpty());
}

TEST_F(BackupWorkerTest, BackupFolderWithoutParentFailsOnFirstFolder)
{
    backup = QDir(tree.Join("no/parent/backup"));
    Testing::ThreadLogCapture log;
    EXPECT_EQ(Create(), ReturnCode::Error);
    EXPECT_FALSE(Testing::IsPresent(tree.Join("no")));
    EXPECT_EQ(log.Count("ERROR : <BackupManager>: Cannot backup directory '.'"), 1);
    EXPECT_EQ(completed, QList<ReturnCode>({ReturnCode::Error}));
}

TEST_F(BackupWorkerTest, InterruptedCreationCountsBackToZeroAndReportsCancelOnce)
{
    auto worker = Worker({"a.txt", "empty", "sub/b.txt"}, {".", "sub"});
    QObject::connect(worker.get(), &BackupWorker::ProgressChanged, worker.get(), [&] {
        if (progress.size() == 2) {
            worker->Interrupt();
        }
    });
    Testing::ThreadLogCapture log;
    EXPECT_EQ(worker->CreateBackup(), ReturnCode::Cancel);

    EXPECT_EQ(Totals(), QList<qlonglong>({4, 5, 4, 0}));
    EXPECT_EQ(completed, QList<ReturnCode>({ReturnCode::Cancel}));
    EXPECT_FALSE(Testing::IsPresent(backup.path()));
    EXPECT_EQ(log.Lines().last(), "MESSAGE : <BackupManager>: Creating backup is interrupted");
}

TEST_F(BackupWorkerTest, RestoreCopiesBackThenDeletesTheBackup)
{
    ASSERT_EQ(Create(), ReturnCode::Success);
    tree.WriteFile("src/a.txt", "changed");
    QFile::remove(tree.Join("src/sub/b.txt"));
    QFile::remove(tree.Join("src/ln"));
    QDir(tree.Join("src/sub")).removeRecursively();
    progress.clear();
    completed.clear();

    EXPECT_EQ(Worker(backedUpFiles, {})->Restore(), ReturnCode::Success);
    EXPECT_EQ(Testing::ReadFile(tree.Join("src/a.txt")), "aaa");
    EXPECT_EQ(Testing::ReadFile(tree.Join("src/sub/b.txt")), "bbbbb");
    EXPECT_EQ(QFileInfo(tree.Join("src/ln")).symLinkTarget(), tree.Join("src/a.txt"));
    EXPECT_FALSE(Testing::IsPresent(backup.path()));
    EXPECT_TRUE(backedUpFiles.isEmpty());
    EXPECT_TRUE(createdFolders.isEmpty());
    EXPECT_EQ(completed, QList<ReturnCode>({ReturnCode::Success})) << "one Completed for the whole restore";
    // Copies back (4, 1, 6, link 4) then deletes (link, b, empty, a).
    EXPECT_EQ(Totals(), QList<qlonglong>({4, 5, 11, 15, 19, 25, 26, 30}));
}

TEST_F(BackupWorkerTest, RestoreThatCannotReplaceAFileKeepsTheBackup)
{
    ASSERT_EQ(Create(), ReturnCode::Success);
    const Testing::TreeSnapshot saved = Testing::SnapshotTree(backup.path());
    QFile::remove(tree.Join("src/a.txt"));
    QFile::remove(tree.Join("src/empty"));
    tree.WriteFile("src/empty/blocker", "a folder where a file was");
    tree.WriteFile("src/sub/b.txt", "changed");
    completed.clear();

    Testing::ThreadLogCapture log;
    EXPECT_EQ(Worker(backedUpFiles, {})->Restore(), ReturnCode::Error);
    EXPECT_EQ(log.Lines().last(), "ERROR : <BackupManager>: Cannot overwrite '" + tree.Join("src/empty") + "'");
    EXPECT_EQ(Testing::ReadFile(tree.Join("src/a.txt")), "aaa") << "restored before the failure";
    EXPECT_EQ(Testing::ReadFile(tree.Join("src/sub/b.txt")), "changed") << "after the failure";
    EXPECT_EQ(Testing::SnapshotTree(backup.path()), saved);
    EXPECT_EQ(completed, QList<ReturnCode>({ReturnCode::Error}));
}

TEST_F(BackupWorkerTest, RestoreWhoseBackupCopyIsGoneLeavesTheLiveFileAndTheBackup)
{
    ASSERT_EQ(Create(), ReturnCode::Success);
    ASSERT_TRUE(QFile::remove(backup.filePath("sub/b.txt")));
    const Testing::TreeSnapshot saved = Testing::SnapshotTree(backup.path());
    tree.WriteFile("src/a.txt", "changed");
    tree.WriteFile("src/sub/b.txt", "live");
    completed.clear();

    Testing::ThreadLogCapture log;
    EXPECT_EQ(Worker(backedUpFiles, {})->Restore(), ReturnCode::Error);
    EXPECT_EQ(log.Lines().last(), "ERROR : <BackupManager>: Cannot copy '" + backup.filePath("sub/b.txt") + "'");
    EXPECT_EQ(Testing::ReadFile(tree.Join("src/a.txt")), "aaa") << "restored before the failure";
    EXPECT_EQ(Testing::ReadFile(tree.Join("src/sub/b.txt")), "live");
    EXPECT_EQ(QDir(tree.Join("src/sub")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"b.txt"}));
    EXPECT_EQ(QFileInfo(tree.Join("src/ln")).symLinkTarget(), tree.Join("src/a.txt"));
    EXPECT_EQ(Testing::SnapshotTree(backup.path()), saved);
    EXPECT_EQ(completed, QList<ReturnCode>({ReturnCode::Error}));
}

TEST_F(BackupWorkerTest, RestoreSucceedsEvenWhenTheBackupCannotBeDeletedCompletely)
{
    ASSERT_EQ(Create(), ReturnCode::Success);
    tree.WriteFile("backup/sub/added-by-hand.txt");
    EXPECT_EQ(Worker(backedUpFiles, {})->Restore(), ReturnCode::Success);
    EXPECT_TRUE(backedUpFiles.isEmpty());
    EXPECT_EQ(createdFolders, QList<QString>({backup.path(), backup.filePath("sub")}));
}

TEST_F(BackupWorkerTest, RemovalKeepsWhatIsNotThereOrNotInsideTheBackup)
{
    ASSERT_EQ(Create(), ReturnCode::Success);
    QFile::remove(backup.filePath("sub/b.txt"));
    // Entries that would reach the backed-up folder are never deleted.
    backedUpFiles.append({"../src/a.txt", source.filePath("empty")});

    EXPECT_EQ(Worker({}, {})->RemoveBackup(), ReturnCode::Error);
    EXPECT_EQ(backedUpFiles, QList<QString>({"sub/b.txt", "../src/a.txt", source.filePath("empty")}));
    EXPECT_TRUE(createdFolders.isEmpty()) << "the emptied folders are gone";
    EXPECT_FALSE(Testing::IsPresent(backup.path()));
    EXPECT_EQ(Testing::ReadFile(tree.Join("src/a.txt")), "aaa");
    EXPECT_TRUE(Testing::IsPresent(tree.Join("src/empty")));
}

TEST_F(BackupWorkerTest, InterruptedRemovalKeepsTheRestListed)
{
    ASSERT_EQ(Create(), ReturnCode::Success);
    QFile::remove(backup.filePath("ln"));
    completed.clear();
    auto worker = Worker({}, {});
    QObject::connect(worker.get(), &BackupWorker::ProgressChanged, worker.get(), [&] { worker->Interrupt(); });

    Testing::ThreadLogCapture log;
    EXPECT_EQ(worker->RemoveBackup(), ReturnCode::Cancel);
    // "ln" (last) failed, "sub/b.txt" was deleted, then the interruption:
    // what was not handled comes first, then what failed.
    EXPECT_EQ(backedUpFiles, QList<QString>({"a.txt", "empty", "ln"}));
    EXPECT_EQ(createdFolders.size(), 2);
    EXPECT_EQ(log.Lines().mid(log.Lines().size() - 2),
              QStringList({"ERROR : <BackupManager>: Cannot remove file 'ln' from backup",
                           "MESSAGE : <BackupManager>: Removing backup is interrupted"}));
    EXPECT_EQ(completed, QList<ReturnCode>({ReturnCode::Cancel}));
}

TEST_F(BackupWorkerTest, NothingToRestoreOrRemove)
{
    Testing::ThreadLogCapture log;
    EXPECT_EQ(Worker({}, {})->Restore(), ReturnCode::Error);
    EXPECT_EQ(Worker({}, {})->RemoveBackup(), ReturnCode::Error);
    EXPECT_EQ(log.Lines(), QStringList({"ERROR : <BackupManager>: No backup to restore from",
                                        "ERROR : <BackupManager>: No backup to remove"}));
    EXPECT_EQ(completed, QList<ReturnCode>({ReturnCode::Error, ReturnCode::Error}));
}
