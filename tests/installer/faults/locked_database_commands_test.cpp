// A repair, a modification and a removal while another program holds the
// cache database locked: the run waits for the lock as long as the
// database allows, then fails saying which database another program holds,
// with nothing installed lost or unregistered; once that program has ended
// the same command succeeds. The same when the lock is taken while the
// command runs, just before its back end writes the database: what that
// back end did is rolled back (a modification) or kept for the next removal
// to finish (a removal), and the product stays registered.
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/process_state.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/temp_tree.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

#include <signal.h>

namespace ZolvaInstaller::Testing {
namespace locked_database_commands_test {
namespace {

using namespace OfflineProduct;

// A program that holds the database file's exclusive lock until it is
// killed (far longer than any run waits).
std::unique_ptr<QProcess> HoldLocked(const QString& database)
{
    auto holder = std::make_unique<QProcess>();
    holder->start(DATABASE_PROBE_PROGRAM, {"lock", database, "600000"});
    while (!holder->canReadLine() && holder->waitForReadyRead(30000)) {
    }
    EXPECT_EQ(QString::fromUtf8(holder->readLine()).trimmed(), "locked");
    return holder;
}

void Release(QProcess& holder)
{
    holder.kill();
    holder.waitForFinished();
}

struct Command {
    const char* action;
    QStringList more;
    // The product's files once the command succeeded.
    QStringList after;
};

void PrintTo(const Command& command, std::ostream* out)
{
    *out << command.action;
}

class LockedDatabaseCommands : public ::testing::TestWithParam<Command> {
protected:
    LockedDatabaseCommands() { ServePackageFolder(server, package); }

    void SetUp() override
    {
        const SilentRunResult installed = runs.Run(runs.ActionArguments("install", productId, productVersion, installDir));
        ASSERT_EQ(installed.exitCode, 0) << Described(installed);
        // Something for a repair to do.
        ASSERT_TRUE(QFile::remove(QDir(installDir).filePath("bin/studio")));
    }

    QStringList Registered() const
    {
        return SqliteRows(RunDatabaseFile(package), "SELECT id FROM component ORDER BY id");
    }

    SilentRunResult Run() const
    {
        return runs.Run(runs.ActionArguments(GetParam().action, productId, productVersion) + GetParam().more);
    }

    HttpTestServer server;
    TestPackage package{Description(server.Url(""))};
    SilentInstallerRuns runs{package};
    QString installDir = QDir(package.Root()).filePath("install");
};

TEST_P(LockedDatabaseCommands, FailsNamingTheHeldDatabaseKeepsEverythingAndSucceedsOnceItIsFree)
{
    const TreeSnapshot before = SnapshotTree(installDir);
    const QStringList rows = Registered();
    const std::unique_ptr<QProcess> holder = HoldLocked(RunDatabaseFile(package));

    const SilentRunResult failed = Run();
    EXPECT_EQ(failed.exitCode, 1) << Described(failed);
    EXPECT_EQ(failed.closingLine, InstallerClosingLine(1));
    EXPECT_TRUE(failed.standardError.contains("Another program holds the database '" + RunDatabaseFile(package) +
                                              "' locked. Try again once that program has ended."))
        << Described(failed);
    Release(*holder);
    EXPECT_EQ(SnapshotTree(installDir), before);
    EXPECT_EQ(Registered(), rows);

    const SilentRunResult done = Run();
    EXPECT_EQ(done.exitCode, 0) << Described(done);
    EXPECT_EQ(FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")), GetParam().after);
}

// The back end of the run is stopped just before the step that writes the
// database; the lock is taken then, and the back end goes on.
struct MidRunCommand {
    const char* action;
    QStringList more;
    const char* step;
    QStringList after;
};

void PrintTo(const MidRunCommand& command, std::ostream* out)
{
    *out << command.action;
}

class LockedDuringACommand : public ::testing::TestWithParam<MidRunCommand> {
protected:
    LockedDuringACommand() { ServePackageFolder(server, package); }

    void SetUp() override
    {
        const SilentRunResult installed = runs.Run(runs.ActionArguments("install", productId, productVersion, installDir));
        ASSERT_EQ(installed.exitCode, 0) << Described(installed);
    }

    QStringList Registered() const
    {
        return SqliteRows(RunDatabaseFile(package), "SELECT id FROM component ORDER BY id");
    }

    QStringList Arguments() const
    {
        return runs.ActionArguments(GetParam().action, productId, productVersion) + GetParam().more;
    }

    HttpTestServer server;
    TestPackage package{Description(server.Url(""))};
    SilentInstallerRuns runs{package};
    QString installDir = QDir(package.Root()).filePath("install");
};

TEST_P(LockedDuringACommand, TheBackEndFailsNamingTheHeldDatabaseAndTheNextRunCompletes)
{
    const QStringList rows = Registered();
    const QStringList files = FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)"));
    QProcessEnvironment environment = runs.Environment();
    environment.insert("LD_PRELOAD", (environment.value("LD_PRELOAD") + " " + ZOLVA_FAULT_SHIM_LIBRARY).trimmed());
    environment.insert("ZOLVA_FAULT_TEXT", QString(": %1\n").arg(GetParam().step));
    environment.insert("ZOLVA_FAULT_KILL_AT", "1");
    environment.insert("ZOLVA_FAULT_STOP", "1");
    QString logs;
    const std::unique_ptr<QProcess> run = runs.Start(Arguments(), environment, logs);
    ASSERT_TRUE(run->waitForStarted());
    qint64 backEnd = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const qint64 pid : RunningBackEnds(package)) {
                if (IsStopped(pid)) {
                    backEnd = pid;
                }
            }
            return backEnd != 0 || run->state() != QProcess::Running;
        },
        120000));
    ASSERT_NE(backEnd, 0) << "no back end reached " << GetParam().step;
    const std::unique_ptr<QProcess> holder = HoldLocked(RunDatabaseFile(package));
    ::kill(static_cast<pid_t>(backEnd), SIGCONT);
    const TestRunResult failed = FinishRun(*run, 120000);
    Release(*holder);

    EXPECT_EQ(failed.exitCode, 1) << failed.standardError.toStdString();
    EXPECT_TRUE(failed.standardError.contains("Another program holds the database '" + RunDatabaseFile(package) +
                                              "' locked. Try again once that program has ended."))
        << failed.standardError.toStdString();
    EXPECT_EQ(Registered(), rows);
    if (GetParam().action == QString("modify")) {
        EXPECT_EQ(FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")), files) << "the samples went again";
    }

    const SilentRunResult done = runs.Run(Arguments());
    EXPECT_EQ(done.exitCode, 0) << Described(done);
    EXPECT_EQ(FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, LockedDuringACommand,
    ::testing::Values(MidRunCommand{"modify",
                                    {"--components", QStringList{coreId, docsId, pluginsId, samplesId}.join(':')},
                                    "RegisterUnifiedPackage",
                                    InstalledNames({coreId, docsId, pluginsId, samplesId})},
                      MidRunCommand{"remove", {}, "UnregisterUnifiedPackage", {}}),
    [](const auto& info) { return std::string(info.param.action); });

INSTANTIATE_TEST_SUITE_P(
    Commands, LockedDatabaseCommands,
    ::testing::Values(Command{"repair", {}, InstalledNames({coreId, docsId, pluginsId})},
                      Command{"modify",
                              {"--components", QStringList{coreId, docsId, pluginsId, samplesId}.join(':')},
                              InstalledNames({coreId, docsId, pluginsId, samplesId}).filter(
                                  QRegularExpression("^(?!bin/studio$)"))},
                      Command{"remove", {}, {}}),
    [](const auto& info) { return std::string(info.param.action); });

} // namespace
} // namespace locked_database_commands_test
} // namespace ZolvaInstaller::Testing
