/*
 * Runs LaunchCommands against a fake program that records its calls and can be told to fail or
 * hang. The arguments are the commands, the processes to end first, the number of attempts, the
 * accepted exit codes and, in one test, a time limit. Commands run in order, and one that fails
 * all its attempts turns the result from 0 to 1 without stopping those after it.
 */
#include "stowkeeper/ide/launch_commands.h"

#include "tests/stowkeeper/ide/fake_director.h"
#include "tests/support/log_lines_test.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using IntegrationTools::LaunchCommand;
using IntegrationTools::LaunchCommands;

namespace {

class LaunchCommandsTest : public LogLinesTest {
protected:
    LaunchCommand Command(const QString& word) const { return {director.Executable(), {word}}; }

    FakeDirector director;
};

TEST_F(LaunchCommandsTest, RunsEveryCommandInItsFolderAndReportsSuccess)
{
    const qsizetype mark = Mark();
    EXPECT_EQ(LaunchCommands({Command("one"), Command("two")}, {}, 1, {0}), 0);
    EXPECT_EQ(director.Calls(), (QList<QStringList>{{"one"}, {"two"}}));
    const QStringList infos = LevelSince(mark, "MESSAGE");
    EXPECT_TRUE(infos.contains(QString("Launch process. Executable: %1, command line arguments: one, working "
                                       "directory: %2")
                                   .arg(director.Executable(), director.Folder("ide"))));
}

TEST_F(LaunchCommandsTest, AFailedCommandDoesNotStopTheOthers)
{
    director.FailWhenContains({"one"});
    const qsizetype mark = Mark();
    EXPECT_EQ(LaunchCommands({Command("one"), Command("two")}, {}, 1, {0}), 1);
    EXPECT_EQ(director.Calls(), (QList<QStringList>{{"one"}, {"two"}}));
    const QStringList errors = LevelSince(mark, "ERROR");
    // Only the first command logs an error, once for its single attempt.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], QString("Attempt 1 of 1 failed. Execution of %1 failed with exit code 13, output: \n")
                             .arg(director.Executable()));
}

TEST_F(LaunchCommandsTest, RetriesUpToTheAttempts)
{
    // Two failures and then a success use up exactly the three attempts, so the result is 0.
    director.FailNext(2);
    EXPECT_EQ(LaunchCommands({Command("one")}, {}, 3, {0}), 0);
    EXPECT_EQ(director.Calls().size(), 3);

    // Now all three attempts fail. Calls accumulate over both launches, hence 6 below.
    director.FailNext(3);
    EXPECT_EQ(LaunchCommands({Command("two")}, {}, 3, {0}), 1);
    EXPECT_EQ(director.Calls().size(), 6);
}

TEST_F(LaunchCommandsTest, AcceptedCodesDecide)
{
    director.FailWhenContains({"one"});
    EXPECT_EQ(LaunchCommands({Command("one")}, {}, 1, {0, 13}), 0);
    // With no accepted codes even a normal exit counts as a failure, while above the fake's
    // failure code 13 passes because it is listed.
    EXPECT_EQ(LaunchCommands({Command("two")}, {}, 1, {}), 1);
    EXPECT_EQ(director.Calls().size(), 2);
}

TEST_F(LaunchCommandsTest, NoAttemptsOrNoCommands)
{
    const qsizetype mark = Mark();
    EXPECT_EQ(LaunchCommands({}, {}, 1, {0}), 0);
    EXPECT_TRUE(LevelSince(mark, "MESSAGE").contains("No executables to launch"));
    // Zero attempts is a failure although nothing ran, unlike an empty command list, which
    // succeeds.
    EXPECT_EQ(LaunchCommands({Command("one")}, {}, 0, {0}), 1);
    EXPECT_TRUE(director.Calls().isEmpty());
}

TEST_F(LaunchCommandsTest, AMissingExecutableFails)
{
    EXPECT_EQ(LaunchCommands({{director.Folder("missing/eclipse"), {"one"}}, Command("two")}, {}, 2, {0}), 1);
    EXPECT_EQ(director.Calls(), (QList<QStringList>{{"two"}}));
}

TEST_F(LaunchCommandsTest, AHungCommandIsKilledAndTheNextOneRuns)
{
    director.Hang();
    // A second fake with its own executable and call record, since the first one is set to hang.
    FakeDirector next;
    // Ample time for the second command to finish on a loaded machine.
    EXPECT_EQ(LaunchCommands({Command("one"), {next.Executable(), {"two"}}}, {}, 1, {0}, 5000), 1);
    EXPECT_EQ(next.Calls(), (QList<QStringList>{{"two"}}));
}

TEST_F(LaunchCommandsTest, EndsTheListedProcessesBeforeEachAttempt)
{
    // A sleeping program under a name of its own.
    const QString sleeper = director.Folder("ide/zolva-test-sleeper-" + QString::number(QCoreApplication::applicationPid()));
    // The copy's name holds this test's process id, so ending processes by that name does not hit
    // an unrelated sleep.
    ASSERT_TRUE(QFile::copy(QStandardPaths::findExecutable("sleep"), sleeper));
    QProcess running;
    running.start(sleeper, {"600"});
    ASSERT_TRUE(running.waitForStarted());

    EXPECT_EQ(LaunchCommands({Command("one")}, {{director.Executable(), {QFileInfo(sleeper).fileName()}}}, 1, {0}), 0);
    // The wait of 60 seconds is far shorter than the sleep of 600, so finishing in time means the
    // process was ended from outside; CrashExit confirms it.
    EXPECT_TRUE(running.waitForFinished(60000));
    EXPECT_EQ(running.exitStatus(), QProcess::CrashExit);
}

} // namespace
