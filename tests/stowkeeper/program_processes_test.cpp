// What the back end does about the programs and libraries a package's custom
// actions bring: a library that ends its process, a program that leaves
// children behind or writes without end.
#include "tests/stowkeeper/backend_run_support.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;

namespace {

const QString processToolsId = "zolva.processes.tools";

// The tools with one post-install action: the script or the library function.
TestPackageDescription WithAction(const TestPayload& payload, const QString& function, const QStringList& parameters)
{
    TestUnifiedPackage tools = ZipComponent(processToolsId, toolFiles);
    tools.payloads << payload;
    TestCustomAction action;
    action.id = "tools.action";
    action.fileName = "[Payload]/" + payload.fileName;
    action.function = function;
    action.parameters = parameters;
    tools.customActions = {action};
    return ProductWith({tools});
}

void ExpectRolledBack(const BackEndRun& run, const TestRunResult& install)
{
    EXPECT_EQ(install.exitCode, 1) << install.standardError.toStdString();
    EXPECT_EQ(FilesBelow(run.installDir), QStringList());
    EXPECT_EQ(run.Owners(processToolsId), QStringList());
    EXPECT_EQ(run.LastClosingLine(), "<Stowkeeper> >>> THE STOWKEEPER FINISHED WITH CODE 1 <<<");
}

TEST(LibraryActionRun, ALibraryThatEndsTheProcessFailsTheInstallWhichIsRolledBack)
{
    const BackEndRun run(WithAction(TestPayload::Plain("libactions.so", ReadFile(CUSTOM_ACTION_TEST_LIBRARY)),
                                    "EndTheProcess", {}));
    const TestRunResult install = run.Run("install", processToolsId);
    ExpectRolledBack(run, install);
    EXPECT_TRUE(install.standardError.contains("Custom action failed: the function 'EndTheProcess' of the library"))
        << install.standardError.toStdString();
}

TEST(ProgramActionRun, AChildLeftRunningAfterASuccessIsEnded)
{
    TempTree outside;
    const QString pids = outside.Join("pids");
    const BackEndRun run(WithAction(
        TestPayload::Script("leave.sh", "echo $$ > \"$1\"; sleep 4000 & echo $! >> \"$1\"; "
                                        "setsid sh -c 'echo $$ >> \"$0\"; exec sleep 4000' \"$1\" & "
                                        "while [ $(wc -l < \"$1\") -lt 3 ]; do sleep 0.01; done; exit 0"),
        QString(), {pids}));
    const TestRunResult install = run.Run("install", processToolsId);
    ASSERT_EQ(install.exitCode, 0) << install.standardError.toStdString();
    const QList<QByteArray> lines = ReadFile(pids).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(::kill(-pid_t(lines[0].toInt()), 0) != 0 && errno == ESRCH) << "the action's group is left";
    for (const QByteArray& line : lines) {
        EXPECT_TRUE(::kill(pid_t(line.toInt()), 0) != 0 && errno == ESRCH) << "process " << line.toStdString();
    }
}

// 300 MB of output: the back end keeps its head and tail, and so does the
// failure it writes to its standard error.
TEST(ProgramActionRun, OutputWithoutEndIsBounded)
{
    const BackEndRun run(WithAction(
        TestPayload::Script("talk.sh", "head -c 300000000 /dev/zero | tr '\\0' x; echo; echo the end; exit 1"),
        QString(), {}));
    const TestRunResult install = run.Run("install", processToolsId);
    ExpectRolledBack(run, install);
    EXPECT_LT(install.standardError.size(), 4 * 1024 * 1024);
    EXPECT_TRUE(install.standardError.contains("bytes left out"));
    EXPECT_TRUE(install.standardError.contains("the end"));
    struct rusage usage {};
    ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 200L * 1024) << "kilobytes at most in the back end";
}

}  // namespace

namespace {

// A failed post-remove action comes after the files are gone: the removal
// still goes to its end, and ends 1 saying which step failed.
TEST(PostRemoveActionRun, AFailureEndsTheRemovalOne)
{
    TestUnifiedPackage tools = ZipComponent(processToolsId, toolFiles);
    tools.payloads << TestPayload::Script("fail.sh", "echo cannot clean up; exit 3");
    TestCustomAction action;
    action.id = "tools.cleanup";
    action.fileName = "[Payload]/fail.sh";
    action.executionType = "post-remove";
    tools.customActions = {action};
    const BackEndRun run(ProductWith({tools}));
    ASSERT_EQ(run.Run("install", processToolsId).exitCode, 0);
    const TestRunResult remove = run.Run("remove", processToolsId);
    EXPECT_EQ(remove.exitCode, 1);
    EXPECT_TRUE(remove.standardError.contains("Step PostRemoveCustomAction failed: ")) << remove.standardError.toStdString();
    EXPECT_EQ(FilesBelow(run.installDir), QStringList());
    EXPECT_EQ(run.Owners(processToolsId), QStringList());
}

}  // namespace
