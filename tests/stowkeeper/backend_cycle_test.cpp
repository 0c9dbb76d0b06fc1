// The back end end to end: a signed package from the test-package builder,
// installed, repaired, removed and its session completed by the real
// stowkeeper program, with the command lines of the installer's builder.
#include "tests/stowkeeper/backend_run_support.h"
#include "tests/stowkeeper/held_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;

namespace {

const QString toolsId = "zolva.cycle.tools";
const QString librariesId = "zolva.cycle.libraries";

// Each test gets a fresh package with one product and two zip components, so no registration or
// file carries over from another test.
class BackEndCycleTest : public ::testing::Test {
protected:
    BackEndRun run{ProductWith({ZipComponent(toolsId, toolFiles), ZipComponent(librariesId, libraryFiles)})};
};

// The steps build on each other: the repair needs the installed files and the removal needs the
// registration. The ASSERTs on the exit codes stop the test at the first failed run, as later
// checks would then mean nothing.
TEST_F(BackEndCycleTest, InstallRepairRemoveAndCompleteSessionLeaveNothingBehind)
{
    const QString session = "cycle-session";
    // Passed to Run as its adjustment, this puts the same session on the install, repair and
    // remove command lines, which the completion below then names.
    const auto withSession = [&](Core::CommandLine::StowkeeperCommandLineBuilder& builder) {
        builder.SetSession(session);
    };

    const TestRunResult install = run.Run("install", toolsId, withSession);
    ASSERT_EQ(install.exitCode, 0) << install.standardError.toStdString();
    // LastClosingLine reads the newest log only, so it is checked after each run, before the next
    // one adds its own log.
    EXPECT_EQ(run.LastClosingLine(), closingLineOk);
    EXPECT_EQ(FilesBelow(run.installDir), Names(toolFiles));
    EXPECT_EQ(run.Owners(toolsId), QStringList{toolsId + "|" + productId});
    EXPECT_TRUE(QFileInfo(run.PackageCacheFolder(toolsId)).isDir());

    // One deleted file gives the repair something to restore. Its content is compared afterwards,
    // since the list of names alone would also accept an empty file.
    const QString deleted = QDir(run.installDir).filePath("share/readme.txt");
    ASSERT_TRUE(QFile::remove(deleted));
    const TestRunResult repair = run.Run("repair", toolsId, withSession);
    ASSERT_EQ(repair.exitCode, 0) << repair.standardError.toStdString();
    EXPECT_EQ(run.LastClosingLine(), closingLineOk);
    EXPECT_EQ(ReadFile(deleted), QByteArray("read me\n"));
    EXPECT_EQ(FilesBelow(run.installDir), Names(toolFiles));
    EXPECT_EQ(run.Owners(toolsId), QStringList{toolsId + "|" + productId}) << "a repair registers nothing new";

    const TestRunResult remove = run.Run("remove", toolsId, withSession);
    ASSERT_EQ(remove.exitCode, 0) << remove.standardError.toStdString();
    EXPECT_EQ(run.LastClosingLine(), closingLineOk);
    // FilesBelow lists files, so this shows that no file is left, not that the folder itself is
    // gone.
    EXPECT_EQ(FilesBelow(run.installDir), QStringList());
    // The whole table is read here, not just the rows of this component, so a leftover row under
    // another id would fail the test too.
    EXPECT_EQ(run.AllRows("component_owner"), QStringList());
    EXPECT_FALSE(IsPresent(run.PackageCacheFolder(toolsId)));

    // Built by hand because run.Run wants a component id, while completing a session names only
    // the session and the log folder.
    Core::CommandLine::StowkeeperCommandLineBuilder complete;
    complete.SetAction("complete-session");
    complete.SetLogDir(run.package.LogFolder());
    complete.SetSession(session);
    const TestRunResult completed = run.RunArguments(complete.GetArguments(false));
    ASSERT_EQ(completed.exitCode, 0) << completed.standardError.toStdString();

    // The folder holds the logs of all four runs. The check for an empty list matters because the
    // loop would otherwise pass without looking at anything.
    const QStringList logs = BackEndLogFiles(run.package.LogFolder());
    ASSERT_FALSE(logs.isEmpty());
    for (const QString& log : logs) {
        EXPECT_EQ(LastLoggedText(log), closingLineOk) << log.toStdString();
    }
}

// Two packages in one folder: removing one leaves the other's files and
// registration as they were.
TEST_F(BackEndCycleTest, RemovingOnePackageLeavesAnotherInTheSameFolder)
{
    ASSERT_EQ(run.Run("install", toolsId).exitCode, 0);
    ASSERT_EQ(run.Run("install", librariesId).exitCode, 0);
    EXPECT_EQ(FilesBelow(run.installDir), Names(toolFiles + libraryFiles));
    // Taken after both installs and before the removal, so the comparison below shows whether
    // removing the tools touched the "lib" folder.
    const TreeSnapshot libraries = SnapshotTree(QDir(run.installDir).filePath("lib"));

    const TestRunResult remove = run.Run("remove", toolsId);
    ASSERT_EQ(remove.exitCode, 0) << remove.standardError.toStdString();
    EXPECT_EQ(FilesBelow(run.installDir), Names(libraryFiles));
    EXPECT_EQ(SnapshotTree(QDir(run.installDir).filePath("lib")), libraries);
    EXPECT_EQ(run.Owners(toolsId), QStringList());
    EXPECT_EQ(run.Owners(librariesId), QStringList{librariesId + "|" + productId});
}

// The installer sends "unregister" for a package whose files someone else
// keeps: the registration goes, the files stay.
TEST_F(BackEndCycleTest, UnregisterRemovesTheRegistrationOnly)
{
    ASSERT_EQ(run.Run("install", toolsId).exitCode, 0);
    // The snapshot covers the whole installation folder, so a file that is changed, added or
    // removed by the unregister run shows up below.
    const TreeSnapshot installed = SnapshotTree(run.installDir);

    const TestRunResult unregister = run.Run("unregister", toolsId);
    ASSERT_EQ(unregister.exitCode, 0) << unregister.standardError.toStdString();
    EXPECT_EQ(run.Owners(toolsId), QStringList());
    EXPECT_EQ(SnapshotTree(run.installDir), installed);
}

// The test itself holds the lock in place of a first run, so the outcome does not depend on the
// timing of two processes.
TEST_F(BackEndCycleTest, ASecondRunWhileTheLockIsHeldChangesNothing)
{
    const QFileInfo database(RunDatabaseFile(run.package));
    // No run has come before, so the test creates the database's folder itself, as the lock file
    // lies in it.
    ASSERT_TRUE(QDir().mkpath(database.absolutePath()));
    HeldLock lock(database.dir().filePath(".stowkeeper_lock_file"));
    ASSERT_TRUE(lock.Take());

    const TestRunResult install = run.Run("install", toolsId);
    EXPECT_EQ(install.exitCode, 1);
    // The line about the log file is taken out first, and the rest must match as a whole, so
    // further output fails the test.
    EXPECT_EQ(WithoutLogFileLine(install.standardError), "Error: Another instance of stowkeeper is running. Exiting.\n");
    EXPECT_FALSE(IsPresent(run.installDir));
    // No database file may exist either: the run has to give up before it creates one.
    EXPECT_FALSE(IsPresent(database.filePath()));
}

} // namespace
