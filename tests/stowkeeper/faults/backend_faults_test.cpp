// Faults a back-end install must survive, forced for real: the program killed
// in the middle, a full disk, a read-only target, a database another process
// holds. Each case starts from a machine with one package installed already,
// which must come through untouched.
#include "tests/stowkeeper/backend_run_support.h"
#include "tests/support/log_test_support.h"
#include "tests/support/process_state.h"
#include "tests/support/small_tmpfs.h"
#include "tests/support/random_bytes.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;

namespace {

const QString toolsId = "zolva.fault.tools";
const QString librariesId = "zolva.fault.libraries";
const QString strangerListId = "zolva.fault.stranger-list";
// Another package with a file where the tools put one of theirs.
const QString notesId = "zolva.fault.notes";
const TestFile notesReadme = {"share/readme.txt", "the notes' own readme\n", false};

const QList<TestFile> bigFiles = {{"data/first.bin", RandomBytes(600 * 1024), false},
                                  {"data/second.bin", RandomBytes(600 * 1024), false}};

class BackEndFaultTest : public ::testing::Test {
protected:
    explicit BackEndFaultTest(const TestPackageDescription& description = Description(0)) : run(description) {}

    static TestPackageDescription Description(qint64 declaredSize)
    {
        TestUnifiedPackage tools = ZipComponent(toolsId, toolFiles + bigFiles);
        tools.installSize = declaredSize;
        // A cup package whose signed file list comes from a signer nobody
        // trusts.
        TestUnifiedPackage strangerList;
        strangerList.id = strangerListId;
        strangerList.type = "cup";
        TestPayload cup =
            TestPayload::Cup("content.cup", {{"root/bin/tool", "tool", true}}, {{"root", "[InstallDir]"}});
        cup.fileListSigner = "stranger";
        strangerList.payloads = {cup};
        return ProductWith(
            {tools, ZipComponent(librariesId, libraryFiles), strangerList, ZipComponent(notesId, {notesReadme})});
    }

    // The package installed before the fault, in a folder of its own.
    void SetUp() override
    {
        const TestRunResult first = run.Run("install", librariesId, {}, librariesFolder());
        ASSERT_EQ(first.exitCode, 0) << first.standardError.toStdString();
        libraries = SnapshotTree(librariesFolder());
        rowsBefore = Rows();
    }

    QString librariesFolder() const { return QDir(run.package.Root()).filePath("libraries"); }

    QMap<QString, QStringList> Rows() const
    {
        QMap<QString, QStringList> rows;
        for (const char* table : {"component", "install_dir", "package", "component_owner"}) {
            rows[table] = run.AllRows(table);
        }
        return rows;
    }

    // The earlier package and every database row are as they were.
    void ExpectEarlierStateKept() const
    {
        EXPECT_EQ(SnapshotTree(librariesFolder()), libraries);
        EXPECT_EQ(Rows(), rowsBefore);
    }

    // A failed install that rolled back: code 1, the reason on standard
    // error, no file left in the target and the database as before.
    void ExpectRolledBack(const TestRunResult& result, const QString& folder) const
    {
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.standardError.startsWith("Error: ")) << result.standardError.toStdString();
        EXPECT_EQ(FilesBelow(folder), QStringList());
        EXPECT_EQ(run.Owners(toolsId), QStringList());
        ExpectEarlierStateKept();
        EXPECT_EQ(run.LastClosingLine(), "<Stowkeeper> >>> THE STOWKEEPER FINISHED WITH CODE 1 <<<");
    }

    BackEndRun run;
    TreeSnapshot libraries;
    QMap<QString, QStringList> rowsBefore;
};

// Where an install is killed: the fault library's settings that stop it
// there (see tests/support/fault_shim.c).
struct KillPoint {
    const char* name;
    std::function<QMap<QString, QString>(const BackEndRun&)> fault;
    // What shows that the run got there (nothing to check: empty).
    std::function<bool(const BackEndRun&)> reached = {};
};

void PrintTo(const KillPoint& point, std::ostream* os)
{
    *os << point.name;
}

bool OpenedForWriting(const QString& database)
{
    QProcess sqlite;
    sqlite.start("sqlite3", {database, "PRAGMA schema_version;"});
    return sqlite.waitForFinished(60000) && sqlite.exitStatus() == QProcess::NormalExit && sqlite.exitCode() == 0;
}

// Runs the action on the tools until the kill point, checks that it got
// there, and opens the database for writing once, as the next run opens it:
// a transaction the kill cut short is rolled back from its journal (a
// read-only reader cannot do that).
void KillRun(const BackEndRun& run, const QString& action, const KillPoint& point)
{
    QMap<QString, QString> fault = point.fault(run);
    fault.insert("LD_PRELOAD", ZOLVA_FAULT_SHIM_LIBRARY);
    std::unique_ptr<QProcess> process = run.Start(run.Arguments(action, toolsId), fault);
    ASSERT_TRUE(process->waitForFinished(110000));
    ASSERT_EQ(process->exitStatus(), QProcess::CrashExit) << "the program was killed at the chosen point";
    if (point.reached) {
        ASSERT_TRUE(point.reached(run)) << "the kill came where it was meant to";
    }
    ASSERT_TRUE(OpenedForWriting(RunDatabaseFile(run.package)));
}

// Every file of the archive in the target, complete.
bool AllExtracted(const BackEndRun& r)
{
    for (const TestFile& file : toolFiles + bigFiles) {
        if (ReadFile(QDir(r.installDir).filePath(file.name)) != file.content) {
            return false;
        }
    }
    return true;
}

// Whether the unit wrote down what it extracted: the file list of the
// installation folder in the package's cache folder.
bool HasFileList(const BackEndRun& r)
{
    return !QDir(r.PackageCacheFolder(toolsId)).entryList({"filelist-*.cache"}, QDir::Files).isEmpty();
}

// Killed just before the log announces the step: everything before it done.
QMap<QString, QString> BeforeStep(const QString& step)
{
    return {{"ZOLVA_FAULT_TEXT", ": " + step + "\n"}, {"ZOLVA_FAULT_KILL_AT", "1"}};
}

class KilledInstallTest : public BackEndFaultTest, public ::testing::WithParamInterface<KillPoint> {};

TEST_P(KilledInstallTest, LeavesNoRegistrationAndASecondInstallCompletes)
{
    ASSERT_NO_FATAL_FAILURE(KillRun(run, "install", GetParam()));
    EXPECT_EQ(run.Owners(toolsId), QStringList());
    ExpectEarlierStateKept();

    const TestRunResult again = run.Run("install", toolsId);
    ASSERT_EQ(again.exitCode, 0) << again.standardError.toStdString()
                                 << LogTexts(BackEndLogFiles(run.package.LogFolder()).last()).join('\n').toStdString();
    EXPECT_EQ(FilesBelow(run.installDir), Names(toolFiles + bigFiles));
    for (const TestFile& file : toolFiles + bigFiles) {
        EXPECT_EQ(ReadFile(QDir(run.installDir).filePath(file.name)), file.content) << file.name.toStdString();
    }
    EXPECT_EQ(TemporaryFilesBelow(run.installDir), QStringList());
    EXPECT_EQ(TemporaryFilesBelow(run.package.Home()), QStringList());
    EXPECT_EQ(run.Owners(toolsId), QStringList{toolsId + "|" + productId});
    EXPECT_EQ(SnapshotTree(librariesFolder()), libraries);
}

INSTANTIATE_TEST_SUITE_P(
    Points, KilledInstallTest,
    ::testing::Values(
        // The first file of the archive written into the target, the second
        // one begun.
        KillPoint{"AfterTheFirstFileWritten",
                  [](const BackEndRun& r) {
                      return QMap<QString, QString>{{"ZOLVA_FAULT_PATH", r.installDir}, {"ZOLVA_FAULT_KILL_AT", "2"}};
                  },
                  [](const BackEndRun& r) {
                      return ReadFile(QDir(r.installDir).filePath(toolFiles[0].name)) == toolFiles[0].content &&
                             !AllExtracted(r);
                  }},
        // Every file extracted; the unit has not written down what it
        // extracted.
        KillPoint{"AfterExtraction",
                  [](const BackEndRun& r) {
                      return QMap<QString, QString>{
                          {"ZOLVA_FAULT_PATH", QDir(r.PackageCacheFolder(toolsId)).filePath("filelist-")},
                          {"ZOLVA_FAULT_KILL_AT", "1"}};
                  },
                  [](const BackEndRun& r) { return AllExtracted(r) && !HasFileList(r); }},
        // The unit's step complete, the steps after it not begun.
        KillPoint{"AfterTheUnitStep", [](const BackEndRun&) { return BeforeStep("CreateShortcut"); },
                  [](const BackEndRun& r) { return AllExtracted(r) && HasFileList(r); }},
        // Everything installed and cached, the registration not begun.
        KillPoint{"BeforeRegistration", [](const BackEndRun&) { return BeforeStep("RegisterUnifiedPackage"); },
                  [](const BackEndRun& r) {
                      return AllExtracted(r) && IsPresent(QDir(r.PackageCacheFolder(toolsId)).filePath("manifest.json"));
                  }},
        // Inside the registration's commit: its journal complete and synced,
        // the database itself half written.
        KillPoint{"DuringRegistration",
                  [](const BackEndRun& r) {
                      return QMap<QString, QString>{{"ZOLVA_FAULT_ARM_TEXT", ": RegisterUnifiedPackage\n"},
                                                    {"ZOLVA_FAULT_PATH", RunDatabaseFile(r.package)},
                                                    {"ZOLVA_FAULT_KILL_AT", "32"}};
                  },
                  [](const BackEndRun& r) { return QFileInfo(RunDatabaseFile(r.package) + "-journal").size() > 512; }}),
    [](const ::testing::TestParamInfo<KillPoint>& info) { return std::string(info.param.name); });

// A file of another registered package where the tools put theirs, replaced
// by an install that is then killed: the next run puts the other package's
// back while the tools are not registered, and leaves the tools' version once
// the registration is in. Either way every registered file is complete.
struct ReplacingKill {
    KillPoint point;
    bool registered;
};

void PrintTo(const ReplacingKill& kill, std::ostream* os)
{
    *os << kill.point.name;
}

class KilledReplacingInstallTest : public BackEndFaultTest, public ::testing::WithParamInterface<ReplacingKill> {};

TEST_P(KilledReplacingInstallTest, TheNextRunPutsBackWhatAnUnregisteredInstallReplaced)
{
    const QString replaced = QDir(run.installDir).filePath(toolFiles[1].name);
    ASSERT_EQ(toolFiles[1].name, notesReadme.name);
    const TestRunResult notes = run.Run("install", notesId);
    ASSERT_EQ(notes.exitCode, 0) << notes.standardError.toStdString();
    WriteFileAt(QDir(run.installDir).filePath("notes.txt"), "not the package's");
    ASSERT_NO_FATAL_FAILURE(KillRun(run, "install", GetParam().point));
    ASSERT_EQ(ReadFile(replaced), toolFiles[1].content) << "the killed install replaced the other package's file";
    const QString scratch = QDir(QFileInfo(RunDatabaseFile(run.package)).absolutePath()).filePath("stowkeeper-scratch");
    ASSERT_FALSE(QDir(scratch).isEmpty()) << "the killed install left its backup";

    // Any later run, here the repair of a third package.
    const TestRunResult next = run.Run("repair", librariesId);
    ASSERT_EQ(next.exitCode, 0) << next.standardError.toStdString();

    EXPECT_EQ(ReadFile(replaced), GetParam().registered ? toolFiles[1].content : notesReadme.content);
    EXPECT_EQ(ReadFile(QDir(run.installDir).filePath("notes.txt")), "not the package's");
    EXPECT_EQ(run.Owners(toolsId), GetParam().registered ? QStringList{toolsId + "|" + productId} : QStringList());
    EXPECT_EQ(run.Owners(notesId), QStringList{notesId + "|" + productId});
    if (GetParam().registered) {
        for (const TestFile& file : toolFiles + bigFiles) {
            EXPECT_EQ(ReadFile(QDir(run.installDir).filePath(file.name)), file.content) << file.name.toStdString();
        }
    }
    EXPECT_TRUE(QDir(scratch).isEmpty()) << "the backup goes once it is put back";
    EXPECT_EQ(TemporaryFilesBelow(run.installDir), QStringList());
    EXPECT_EQ(SnapshotTree(librariesFolder()), libraries);
}

INSTANTIATE_TEST_SUITE_P(
    Points, KilledReplacingInstallTest,
    ::testing::Values(
        // Inside the last file of the archive, after the replaced one.
        ReplacingKill{
            {"AmongTheFiles",
             [](const BackEndRun&) {
                 return QMap<QString, QString>{{"ZOLVA_FAULT_PATH", "second.bin"}, {"ZOLVA_FAULT_KILL_AT", "2"}};
             },
             [](const BackEndRun& r) { return !AllExtracted(r); }},
            false},
        ReplacingKill{{"BeforeRegistration", [](const BackEndRun&) { return BeforeStep("RegisterUnifiedPackage"); },
                       [](const BackEndRun& r) { return AllExtracted(r); }},
                      false},
        ReplacingKill{{"AfterRegistration",
                       [](const BackEndRun&) {
                           return QMap<QString, QString>{{"ZOLVA_FAULT_TEXT", "Install sequence - done."},
                                                         {"ZOLVA_FAULT_KILL_AT", "1"}};
                       }},
                      true}),
    [](const ::testing::TestParamInfo<ReplacingKill>& info) { return std::string(info.param.point.name); });

// A removal killed part way: the package stays registered as long as
// anything of it may be left, and a second removal completes.
class KilledRemoveTest : public BackEndFaultTest, public ::testing::WithParamInterface<KillPoint> {};

TEST_P(KilledRemoveTest, ASecondRemovalCompletes)
{
    ASSERT_EQ(run.Run("install", toolsId).exitCode, 0);
    ASSERT_NO_FATAL_FAILURE(KillRun(run, "remove", GetParam()));

    const TestRunResult again = run.Run("remove", toolsId);
    EXPECT_EQ(again.exitCode, 0) << again.standardError.toStdString()
                                 << LogTexts(BackEndLogFiles(run.package.LogFolder()).last()).join('\n').toStdString();
    EXPECT_EQ(FilesBelow(run.installDir), QStringList());
    EXPECT_EQ(run.Owners(toolsId), QStringList());
    // Also a removal cut short after the unregistration is finished: nothing
    // of the package is left in its cache.
    EXPECT_FALSE(IsPresent(run.PackageCacheFolder(toolsId)));
    EXPECT_EQ(TemporaryFilesBelow(run.package.Home()), QStringList());
    ExpectEarlierStateKept();
}

// The same kills, then an installation of the package, as the rerun of an
// install whose rollback removal was cut short: it ends with every file in
// place and the package registered once, not with a registration whose files
// are gone.
TEST_P(KilledRemoveTest, AnInstallAfterItPutsEveryFileBack)
{
    ASSERT_EQ(run.Run("install", toolsId).exitCode, 0);
    const TreeSnapshot installed = SnapshotTree(run.installDir);
    ASSERT_NO_FATAL_FAILURE(KillRun(run, "remove", GetParam()));

    const TestRunResult again = run.Run("install", toolsId);
    EXPECT_EQ(again.exitCode, 0) << again.standardError.toStdString()
                                 << LogTexts(BackEndLogFiles(run.package.LogFolder()).last()).join('\n').toStdString();
    EXPECT_EQ(SnapshotTree(run.installDir), installed);
    EXPECT_EQ(run.Owners(toolsId), QStringList{toolsId + "|" + productId});
    EXPECT_EQ(QDir(run.PackageCacheFolder(toolsId)).entryList({"removal-*"}, QDir::Files), QStringList());
    EXPECT_EQ(TemporaryFilesBelow(run.package.Home()), QStringList());
    EXPECT_EQ(SnapshotTree(librariesFolder()), libraries);
}

// The same kills, then a run of another package: it takes the package's
// cache folder that the kill left once the package is no longer registered,
// and only then.
TEST_P(KilledRemoveTest, ARunOfAnotherPackageTakesTheCacheFolderOnceTheRegistrationIsGone)
{
    ASSERT_EQ(run.Run("install", toolsId).exitCode, 0);
    ASSERT_NO_FATAL_FAILURE(KillRun(run, "remove", GetParam()));
    const bool registered = !run.Owners(toolsId).isEmpty();

    const TestRunResult repair = run.Run("repair", librariesId);
    EXPECT_EQ(repair.exitCode, 0) << repair.standardError.toStdString();
    EXPECT_EQ(IsPresent(run.PackageCacheFolder(toolsId)), registered);
    EXPECT_EQ(SnapshotTree(librariesFolder()), libraries);
}

INSTANTIATE_TEST_SUITE_P(
    Points, KilledRemoveTest,
    ::testing::Values(
        // Some of the files removed.
        KillPoint{"AmongTheFiles",
                  [](const BackEndRun& r) {
                      return QMap<QString, QString>{{"ZOLVA_FAULT_PATH", r.installDir}, {"ZOLVA_FAULT_KILL_AT", "3"}};
                  },
                  [](const BackEndRun& r) {
                      const QStringList left = FilesBelow(r.installDir);
                      return !left.isEmpty() && left != Names(toolFiles + bigFiles);
                  }},
        // Every file removed, the package still registered.
        KillPoint{"BeforeUnregistration", [](const BackEndRun&) { return BeforeStep("UnregisterUnifiedPackage"); },
                  [](const BackEndRun& r) { return FilesBelow(r.installDir).isEmpty() && !r.Owners(toolsId).isEmpty(); }},
        // Unregistered, the caches not yet removed.
        KillPoint{"BeforeTheCachesAreRemoved", [](const BackEndRun&) { return BeforeStep("RemovePackageCache"); },
                  [](const BackEndRun& r) { return r.Owners(toolsId).isEmpty(); }},
        // Unregistered, every file of the cache folder removed (the note,
        // last by name, with them), the folder itself not yet.
        KillPoint{"WithTheCacheFolderEmptied",
                  [](const BackEndRun&) {
                      return QMap<QString, QString>{{"ZOLVA_FAULT_ARM_TEXT", ": RemovePackageCache\n"},
                                                    {"ZOLVA_FAULT_TEXT", ".note' removed"},
                                                    {"ZOLVA_FAULT_KILL_AT", "1"}};
                  },
                  [](const BackEndRun& r) {
                      const QDir cache(r.PackageCacheFolder(toolsId));
                      return r.Owners(toolsId).isEmpty() && cache.exists() &&
                             cache.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
                  }}),
    [](const ::testing::TestParamInfo<KillPoint>& info) { return std::string(info.param.name); });

// Two packages that list one file (the notes' readme replaced the tools'):
// the removal of the notes is killed after their unregistration, before their
// cache folder goes, with the notes' file list still in it (the unit's
// removal deletes it first when every file went; a removal under
// ignore-errors that could not remove them all, or an earlier version, leaves
// it). That list belongs to no registration any more: the next removal, of
// the tools, neither keeps what it names nor leaves it, and nothing of the
// product is left.
TEST_F(BackEndFaultTest, ARemovalAfterOneKilledAtItsCachesLeavesNothingOfTheProduct)
{
    ASSERT_EQ(run.Run("install", toolsId).exitCode, 0);
    const TestRunResult notes = run.Run("install", notesId);
    ASSERT_EQ(notes.exitCode, 0) << notes.standardError.toStdString();
    const QDir notesCache(run.PackageCacheFolder(notesId));
    const QStringList lists = notesCache.entryList({"filelist-*"}, QDir::Files);
    ASSERT_EQ(lists.size(), 3) << "the notes keep a file list, its record and the record of the folders it made";
    const QString kept = QDir(run.package.Root()).filePath("kept-lists");
    ASSERT_TRUE(QDir().mkpath(kept));
    for (const QString& name : lists) {
        ASSERT_TRUE(QFile::copy(notesCache.filePath(name), QDir(kept).filePath(name)));
    }

    QMap<QString, QString> fault = BeforeStep("RemovePackageCache");
    fault.insert("LD_PRELOAD", ZOLVA_FAULT_SHIM_LIBRARY);
    const std::unique_ptr<QProcess> removal = run.Start(run.Arguments("remove", notesId), fault);
    ASSERT_TRUE(removal->waitForFinished(110000));
    ASSERT_EQ(removal->exitStatus(), QProcess::CrashExit) << "the removal was killed before its caches went";
    ASSERT_EQ(run.Owners(notesId), QStringList());
    ASSERT_TRUE(IsPresent(QDir(run.installDir).filePath(notesReadme.name))) << "the tools still list the readme";
    for (const QString& name : lists) {
        if (!IsPresent(notesCache.filePath(name))) {
            ASSERT_TRUE(QFile::copy(QDir(kept).filePath(name), notesCache.filePath(name)));
        }
    }

    const TestRunResult tools = run.Run("remove", toolsId);
    EXPECT_EQ(tools.exitCode, 0) << tools.standardError.toStdString();
    EXPECT_EQ(run.Owners(toolsId), QStringList());
    EXPECT_EQ(QDir(run.installDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList());
    EXPECT_FALSE(IsPresent(notesCache.path()));
    EXPECT_FALSE(IsPresent(run.PackageCacheFolder(toolsId)));
    ExpectEarlierStateKept();
}

// A full disk, where the package says how much it needs and where it does
// not (then the write itself fails). A tmpfs of 256 KiB where mounting
// works, else a file-size limit on the program.
struct DiskFullCase {
    const char* name;
    qint64 declaredSize;
    QString reason; // what the log says
};

void PrintTo(const DiskFullCase& c, std::ostream* os)
{
    *os << c.name;
}

class DiskFullTest : public BackEndFaultTest, public ::testing::WithParamInterface<DiskFullCase> {
protected:
    DiskFullTest() : BackEndFaultTest(Description(GetParam().declaredSize)) {}
};

TEST_P(DiskFullTest, InstallFailsAndRollsBack)
{
    const DiskFullCase& c = GetParam();
    SmallTmpfs disk(256);
    if (!disk.IsMounted()) {
        GTEST_SKIP() << "a small file system cannot be mounted here (needs root)";
    }
    const QString target = QDir(disk.Path()).filePath("tools");
    const TestRunResult result = run.Run("install", toolsId, {}, target);
    ExpectRolledBack(result, disk.Path());
    const QStringList logs = BackEndLogFiles(run.package.LogFolder());
    ASSERT_FALSE(logs.isEmpty());
    EXPECT_TRUE(LogTexts(logs.last()).join('\n').contains(c.reason)) << result.standardError.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Sizes, DiskFullTest,
                         ::testing::Values(DiskFullCase{"Declared", 2 * 1024 * 1024, "There is no space in"},
                                           DiskFullCase{"Undeclared", 0, ""}),
                         [](const ::testing::TestParamInfo<DiskFullCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(BackEndFaultTest, InstallIntoAReadOnlyTargetFailsAndLeavesEverythingAsItWas)
{
    SmallTmpfs disk(1024);
    if (!disk.IsMounted()) {
        GTEST_SKIP() << "a read-only file system cannot be mounted here (needs root)";
    }
    QDir(disk.Path()).mkpath("target");
    ASSERT_EQ(mount(nullptr, disk.Path().toLocal8Bit().constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    const QString target = QDir(disk.Path()).filePath("target/tools");

    ExpectRolledBack(run.Run("install", toolsId, {}, target), disk.Path());
}

// The run is stopped at its first write into the package cache; another
// process then takes the database with BEGIN EXCLUSIVE and keeps it until the
// run has ended, so the registration meets the lock.
TEST_F(BackEndFaultTest, DatabaseLockedDuringRegistrationRollsTheInstallBack)
{
    std::unique_ptr<QProcess> backEnd =
        run.Start(run.Arguments("install", toolsId), {{"LD_PRELOAD", ZOLVA_FAULT_SHIM_LIBRARY},
                                                      {"ZOLVA_FAULT_PATH", run.PackageCacheFolder(toolsId)},
                                                      {"ZOLVA_FAULT_KILL_AT", "1"},
                                                      {"ZOLVA_FAULT_STOP", "1"}});
    const qint64 pid = backEnd->processId();
    ASSERT_TRUE(WaitUntilStopped(*backEnd)) << "the run did not reach the package cache";

    QProcess holder;
    holder.start("sqlite3", {RunDatabaseFile(run.package)});
    ASSERT_TRUE(holder.waitForStarted());
    holder.write("BEGIN EXCLUSIVE;\nSELECT 'locked';\n");
    for (int i = 0; i < 600 && !holder.readAllStandardOutput().contains("locked"); ++i) {
        holder.waitForReadyRead(100);
    }
    kill(static_cast<pid_t>(pid), SIGCONT);
    const TestRunResult result = BackEndRun::Finish(*backEnd);

    holder.write("ROLLBACK;\n.quit\n");
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished());
    EXPECT_FALSE(result.crashed);
    ExpectRolledBack(result, run.installDir);
    EXPECT_TRUE(result.standardError.contains("\nThe cache database is in use by another run"))
        << result.standardError.toStdString();
}

// Packages the back end must refuse before it extracts anything.
struct DamagedCase {
    const char* name;
    std::function<void(const BackEndRun&)> damage;
};

void PrintTo(const DamagedCase& c, std::ostream* os)
{
    *os << c.name;
}

class DamagedPackageTest : public BackEndFaultTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedPackageTest, IsRefusedBeforeAnythingIsExtracted)
{
    GetParam().damage(run);
    ExpectRolledBack(run.Run("install", toolsId), run.installDir);
    EXPECT_FALSE(IsPresent(run.PackageCacheFolder(toolsId)));
}

INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedPackageTest,
    ::testing::Values(DamagedCase{"TruncatedArchive",
                                  [](const BackEndRun& r) {
                                      QFile archive(r.package.PayloadPath(toolsId, toolsId + ".zip"));
                                      ASSERT_TRUE(archive.resize(archive.size() / 2));
                                  }},
                      DamagedCase{"TamperedManifest",
                                  [](const BackEndRun& r) {
                                      const QString path = r.package.ManifestPath(toolsId);
                                      QByteArray text = ReadFile(path);
                                      text.replace("share/readme.txt", "share/README.txt");
                                      text.replace("\"1.2\"", "\"1.3\"");
                                      WriteFileAt(path, text);
                                  }},
                      DamagedCase{"MissingSignature",
                                  [](const BackEndRun& r) {
                                      ASSERT_TRUE(QFile::remove(r.package.ManifestPath(toolsId) + ".sig"));
                                  }}),
    [](const ::testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

TEST_F(BackEndFaultTest, AFileListOfAnUntrustedSignerIsRefusedBeforeAnythingIsExtracted)
{
    const TestRunResult result = run.Run("install", strangerListId);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(FilesBelow(run.installDir), QStringList());
    EXPECT_EQ(run.Owners(strangerListId), QStringList());
    ExpectEarlierStateKept();
}

} // namespace
