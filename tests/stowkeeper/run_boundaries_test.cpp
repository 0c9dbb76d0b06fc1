// What the stowkeeper program refuses or guards at its boundaries: the
// instance id it is given, the database that runs of several users or
// runtime folders share.
#include "tests/stowkeeper/backend_run_support.h"
#include "tests/stowkeeper/held_lock.h"

#include "tests/support/log_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;

namespace {

const QString toolsId = "zolva.boundary.tools";
const QString librariesId = "zolva.boundary.libraries";
const QString lockHeld = "Error: Another instance of stowkeeper is running. Exiting.\n";

class RunBoundariesTest : public ::testing::Test {
protected:
    BackEndRun run{ProductWith({ZipComponent(toolsId, toolFiles), ZipComponent(librariesId, libraryFiles)})};
};

struct InstanceCase {
    const char* name;
    QString id;
};

class InstanceIdTest : public RunBoundariesTest, public ::testing::WithParamInterface<InstanceCase> {};

TEST_P(InstanceIdTest, IsRefusedBeforeAnyPathIsBuiltFromIt)
{
    const QString id = GetParam().id;
    const TestRunResult result = run.Run("install", toolsId, [&](auto& builder) { builder.SetInstance(id); });
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.standardError.startsWith("Error: Incorrect instance id: '" + id + "'"))
        << result.standardError.toStdString();
    EXPECT_FALSE(IsPresent(run.installDir));
    // Nothing below the test root but what the package brought and the logs.
    for (const QString& file : FilesBelow(run.package.Root())) {
        EXPECT_FALSE(file.endsWith(".db")) << file.toStdString();
    }
    EXPECT_FALSE(IsPresent(QDir(run.package.Home()).filePath("evil")));
}

INSTANTIATE_TEST_SUITE_P(Unsafe, InstanceIdTest,
                         ::testing::Values(InstanceCase{"ParentFolders", "../../../evil"},
                                           InstanceCase{"Separator", "a/evil"}, InstanceCase{"Parent", ".."},
                                           InstanceCase{"Current", "."}, InstanceCase{"Absolute", "/evil"},
                                           InstanceCase{"Blank", "a b"}, InstanceCase{"TooLong", QString(65, 'x')}),
                         [](const ::testing::TestParamInfo<InstanceCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(RunBoundariesTest, AnInstanceIdOfTheLongestLengthIsUsed)
{
    const QString id = QString(64, 'i');
    const TestRunResult result = run.Run("install", toolsId, [&](auto& builder) { builder.SetInstance(id); });
    ASSERT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    const QFileInfo database(RunDatabaseFile(run.package));
    EXPECT_TRUE(QFileInfo(database.dir().filePath("instances/" + id + "/" + database.fileName())).isFile());
}

TEST_F(RunBoundariesTest, ARunOnADatabaseWhoseLockIsHeldElsewhereChangesNothing)
{
    const TestRunResult first = run.Run("install", toolsId);
    ASSERT_EQ(first.exitCode, 0) << first.standardError.toStdString();
    const QStringList before = run.AllRows("component");

    // Held by a run with another runtime folder.
    const QString database = RunDatabaseFile(run.package);
    HeldLock lock(QFileInfo(database).dir().filePath(".stowkeeper_lock_file"));
    ASSERT_TRUE(lock.Take());

    const TestRunResult second = run.Run("install", librariesId, {}, QDir(run.package.Root()).filePath("second"));
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(WithoutLogFileLine(second.standardError), lockHeld);
    EXPECT_EQ(run.AllRows("component"), before);
    EXPECT_EQ(run.Owners(librariesId), QStringList());
    EXPECT_FALSE(IsPresent(QDir(run.package.Root()).filePath("second")));
}

TEST_F(RunBoundariesTest, ADatabaseLockThatCannotBeMadeFailsTheRun)
{
    if (geteuid() == 0) {
        GTEST_SKIP() << "an administrator may write any folder";
    }
    const QFileInfo database(RunDatabaseFile(run.package));
    ASSERT_TRUE(QDir().mkpath(database.absolutePath()));
    ASSERT_TRUE(QFile::setPermissions(database.absolutePath(), QFile::ReadOwner | QFile::ExeOwner));
    const TestRunResult result = run.Run("install", toolsId);
    QFile::setPermissions(database.absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.standardError.startsWith("Error: Cannot take the database lock '" +
                                                database.dir().filePath(".stowkeeper_lock_file") + "'"))
        << result.standardError.toStdString();
    EXPECT_FALSE(IsPresent(database.filePath()));
    EXPECT_FALSE(IsPresent(run.installDir));
}

// Two runs at once, each with its own runtime folder, on one database: each
// run either registered its package or stopped with the lock message, and
// no registration is lost.
TEST_F(RunBoundariesTest, RunsWithTwoRuntimeFoldersOnOneDatabaseLoseNoRegistration)
{
    const QString otherRuntime = QDir(run.package.Root()).filePath("other-runtime");
    ASSERT_TRUE(QDir().mkpath(otherRuntime));
    ASSERT_TRUE(QFile::setPermissions(otherRuntime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    const std::unique_ptr<QProcess> tools = run.Start(run.Arguments("install", toolsId), {});
    const std::unique_ptr<QProcess> libraries =
        run.Start(run.Arguments("install", librariesId, {}, QDir(run.package.Root()).filePath("second")),
                  {{"XDG_RUNTIME_DIR", otherRuntime}});
    const TestRunResult toolsRun = BackEndRun::Finish(*tools);
    const TestRunResult librariesRun = BackEndRun::Finish(*libraries);

    int registered = 0;
    for (const auto& [id, result] : {std::pair{toolsId, toolsRun}, std::pair{librariesId, librariesRun}}) {
        ASSERT_FALSE(result.crashed) << id.toStdString();
        if (result.exitCode == 0) {
            ++registered;
            EXPECT_EQ(run.Owners(id), QStringList{id + "|" + productId}) << id.toStdString();
        } else {
            EXPECT_EQ(result.exitCode, 1) << id.toStdString();
            EXPECT_EQ(WithoutLogFileLine(result.standardError), lockHeld) << id.toStdString();
            EXPECT_EQ(run.Owners(id), QStringList()) << id.toStdString();
        }
    }
    EXPECT_GE(registered, 1);
}

// The per-user log folder in the shared temporary folder was planted by
// someone else: every run of the user logs into one stable private folder
// beside it, without a warning on standard error and without a new folder
// per run.
TEST_F(RunBoundariesTest, APlantedUserLogFolderGivesOneStableFolderAndNoWarning)
{
    const QString user = QString("zolva-planted-%1").arg(QCoreApplication::applicationPid());
    const QString planted = QDir(QDir::tempPath()).filePath(user);
    const QString target = QDir(run.package.Root()).filePath("planted-target");
    ASSERT_TRUE(QDir().mkpath(target));
    QFile::remove(planted);
    ASSERT_TRUE(QFile::link(target, planted));
    for (int i = 0; i < 2; ++i) {
        const std::unique_ptr<QProcess> process = run.Start({"--help"}, {{"USER", user}});
        const TestRunResult result = BackEndRun::Finish(*process);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.standardError, QString()) << result.standardError.toStdString();
    }
    const QStringList beside =
        QDir(QDir::tempPath()).entryList({user + ".*"}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    const QString stable = user + "." + QString::number(geteuid());
    for (const QString& folder : beside) {
        QDir(QDir(QDir::tempPath()).filePath(folder)).removeRecursively();
    }
    QFile::remove(planted);
    EXPECT_EQ(beside, QStringList{stable});
    EXPECT_TRUE(QDir(target).isEmpty()) << "nothing is written through the planted link";
}

// A package whose post-install action is deferred to the session: it
// appends a line to a file in the installation folder each time it runs.
class DeferredRunTest : public ::testing::Test {
protected:
    static TestPackageDescription WithDeferredAction(const QByteArray& script = "echo ran >> \"$1\"\n",
                                                     const QStringList& parameters = {"[InstallDir]/marks.txt"})
    {
        TestUnifiedPackage tools = ZipComponent(toolsId, toolFiles);
        tools.payloads << TestPayload::Script("mark.sh", script);
        TestCustomAction mark;
        mark.id = "mark.deferred";
        mark.fileName = "[Payload]/mark.sh";
        mark.executionType = "post-install";
        mark.deferred = true;
        mark.parameters = parameters;
        tools.customActions = {mark};
        return ProductWith({tools});
    }

    static TestRunResult Complete(const BackEndRun& on, const QString& session)
    {
        Core::CommandLine::StowkeeperCommandLineBuilder complete;
        complete.SetAction("complete-session");
        complete.SetLogDir(on.package.LogFolder());
        complete.SetSession(session);
        return on.RunArguments(complete.GetArguments(false));
    }
    TestRunResult Complete(const QString& session) const { return Complete(run, session); }

    QStringList Marks() const
    {
        QFile file(marks);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)
                                              : QStringList();
    }

    BackEndRun run{WithDeferredAction()};
    const QString marks = QDir(run.installDir).filePath("marks.txt");
    const QString session = "zolva.deferred.session";
};

// The install's log folder cannot be used, so its log goes elsewhere; the
// session does not follow the log, and the completing run finds it.
TEST_F(DeferredRunTest, ASessionRecordedWithAnUnusableLogDirIsCompleted)
{
    const QString notAFolder = QDir(run.package.Root()).filePath("not-a-folder");
    WriteFileAt(notAFolder, "x");
    const QString user = QString("zolva-session-test-%1").arg(QCoreApplication::applicationPid());
    const QString userLogs = QDir(QDir::tempPath()).filePath(user);
    const std::unique_ptr<QProcess> install =
        run.Start(run.Arguments("install", toolsId,
                                [&](Core::CommandLine::StowkeeperCommandLineBuilder& builder) {
                                    builder.SetLogDir(notAFolder);
                                    builder.SetSession(session);
                                }),
                  {{"USER", user}});
    const TestRunResult installed = BackEndRun::Finish(*install);
    QDir(userLogs).removeRecursively();
    ASSERT_EQ(installed.exitCode, 0) << installed.standardError.toStdString();
    EXPECT_TRUE(Marks().isEmpty()) << "deferred";

    const TestRunResult completed = Complete(session);
    EXPECT_EQ(completed.exitCode, 0) << completed.standardError.toStdString();
    EXPECT_EQ(Marks(), QStringList{"ran"});
}

TEST_F(DeferredRunTest, ASecondCompletionDoesNothingAndSaysSo)
{
    const TestRunResult installed = run.Run("install", toolsId, [&](auto& builder) { builder.SetSession(session); });
    ASSERT_EQ(installed.exitCode, 0) << installed.standardError.toStdString();
    ASSERT_EQ(Complete(session).exitCode, 0);
    ASSERT_EQ(Marks(), QStringList{"ran"});

    const TestRunResult again = Complete(session);
    EXPECT_EQ(again.exitCode, 0) << again.standardError.toStdString();
    EXPECT_EQ(Marks(), QStringList{"ran"});
    const QStringList logs = BackEndLogFiles(run.package.LogFolder());
    ASSERT_FALSE(logs.isEmpty());
    EXPECT_FALSE(LogTexts(logs.last()).filter("has no work left to complete").isEmpty());
}

// The session file is not signed: a record whose parameter was pointed at
// another folder than the installation folder it kept does not run.
TEST_F(DeferredRunTest, ARecordPointedElsewhereIsRefused)
{
    const TestRunResult installed = run.Run("install", toolsId, [&](auto& builder) { builder.SetSession(session); });
    ASSERT_EQ(installed.exitCode, 0) << installed.standardError.toStdString();
    const QString file = run.package.Home() + "/.local/share/zolva/sessions/" + session + ",v=1.0.json";
    QFile read(file);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    QByteArray text = read.readAll();
    read.close();
    const QString elsewhere = QDir(run.package.Root()).filePath("elsewhere/marks.txt");
    ASSERT_TRUE(text.contains(marks.toUtf8()));
    text.replace(marks.toUtf8(), elsewhere.toUtf8());
    WriteFileAt(file, text);
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);

    const TestRunResult completed = Complete(session);
    EXPECT_EQ(completed.exitCode, 1);
    EXPECT_TRUE(completed.standardError.contains("does not match its signed manifest"))
        << completed.standardError.toStdString();
    EXPECT_FALSE(IsPresent(elsewhere));
    EXPECT_TRUE(Marks().isEmpty());
}

// The completing run is given no properties: the record keeps the value its
// action used, and the completing run checks the record with it.
TEST_F(DeferredRunTest, AnActionThatUsesAPropertyIsCompletedWithTheValueOfTheInstall)
{
    const BackEndRun withProperty{
        WithDeferredAction("echo \"$2\" >> \"$1\"\n", {"[InstallDir]/marks.txt", "[Edition]"})};
    const QString propertyMarks = QDir(withProperty.installDir).filePath("marks.txt");

    const TestRunResult installed = withProperty.Run("install", toolsId, [&](auto& builder) {
        builder.SetSession(session);
        builder.AppendProperty("Edition", "team=2");
        builder.AppendProperty("Unused", "secret");
    });
    ASSERT_EQ(installed.exitCode, 0) << installed.standardError.toStdString();
    const QString file = withProperty.package.Home() + "/.local/share/zolva/sessions/" + session + ",v=1.0.json";
    QFile read(file);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    const QByteArray recorded = read.readAll();
    EXPECT_TRUE(recorded.contains("Edition=team=2")) << recorded.toStdString();
    EXPECT_FALSE(recorded.contains("secret")) << "only what the action uses is kept";

    const TestRunResult completed = Complete(withProperty, session);
    EXPECT_EQ(completed.exitCode, 0) << completed.standardError.toStdString();
    QFile written(propertyMarks);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "team=2\n");
}

TEST_F(DeferredRunTest, CompletingASessionThatIsNotThereFails)
{
    const TestRunResult completed = Complete("zolva.never.recorded");
    EXPECT_EQ(completed.exitCode, 1);
    EXPECT_TRUE(completed.standardError.startsWith("Error: No session file '"))
        << completed.standardError.toStdString();
    EXPECT_TRUE(completed.standardError.contains("zolva.never.recorded,v=1.0.json"));
    // The failed run makes no session file of its own: a later run would
    // take it for recorded work, and a cancelled installation that rolls
    // its session back would leave it behind.
    EXPECT_FALSE(IsPresent(run.package.Home() + "/.local/share/zolva/sessions/zolva.never.recorded,v=1.0.json"));
}

} // namespace
