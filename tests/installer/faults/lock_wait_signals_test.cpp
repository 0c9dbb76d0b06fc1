// A run of the installer program that waits when a signal comes: another
// program holds the cache database locked, and a listing or a silent repair
// waits for the lock before anything started. Ctrl-C (SIGINT to the
// terminal's group), a service manager's SIGTERM and a closed terminal's
// SIGHUP end the wait at once instead of after the database's busy
// time-out: the run ends cancelled and says so, prints no table and no
// failure. The same command succeeds once the lock is let go.
#include "tests/installer/installer_runs.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include <signal.h>

namespace ZolvaInstaller::Testing {
namespace lock_wait_signals_test {
namespace {

using namespace OfflineProduct;

struct Sent {
    const char* name;
    // The command, past "--silent": a listing, or "repair" for the repair
    // of the installed product.
    const char* command;
    int signalNumber;
    // To the installer's process group, as a terminal sends it; else to the
    // installer alone.
    bool toGroup;
    // What the standard error (a listing) or output (a repair) says.
    const char* told;
};

void PrintTo(const Sent& sent, std::ostream* out)
{
    *out << sent.name;
}

const Sent sentSignals[] = {
    {"CtrlCOnTheProducts", "--list-products", SIGINT, true,
     "The listing was cancelled by SIGINT before it was complete; what it waited for was ended."},
    {"ServiceManagersSigtermOnTheComponents", "--list-components", SIGTERM, false,
     "The listing was cancelled by SIGTERM before it was complete; what it waited for was ended."},
    {"ClosedTerminalsSighupOnTheInstances", "--list-instances", SIGHUP, true,
     "The listing was cancelled by SIGHUP before it was complete; what it waited for was ended."},
    {"CtrlCOnASilentRepair", "repair", SIGINT, true, "The run was cancelled; nothing of it remains installed."},
};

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

class LockWaitSignals : public ::testing::TestWithParam<Sent> {
protected:
    LockWaitSignals() { ServePackageFolder(server, package); }

    void SetUp() override
    {
        const SilentRunResult installed =
            runs.Run(runs.ActionArguments("install", productId, productVersion, installDir));
        ASSERT_EQ(installed.exitCode, 0) << Described(installed);
    }

    QStringList Command() const
    {
        const QString command = QString::fromUtf8(GetParam().command);
        return command.startsWith("--") ? QStringList{command}
                                        : runs.ActionArguments(command, productId, productVersion);
    }

    HttpTestServer server;
    TestPackage package{Description(server.Url(""))};
    SilentInstallerRuns runs{package};
    QString installDir = QDir(package.Root()).filePath("install");
};

TEST_P(LockWaitSignals, ASignalWhileTheRunWaitsForTheDatabaseEndsItCancelledAtOnce)
{
    const Sent& sent = GetParam();
    std::unique_ptr<QProcess> holder = HoldLocked(RunDatabaseFile(package));
    runs.RunInOwnProcessGroup();
    QString logs;
    const std::unique_ptr<QProcess> listing = runs.Start(Command(), logs);
    ASSERT_TRUE(listing->waitForStarted());
    // Its first query meets the lock.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return InstallerLogTexts({logs}).join('\n').contains("Preparing statement: SELECT download_cache_path") ||
                   listing->state() == QProcess::NotRunning;
        },
        120000));
    ASSERT_EQ(listing->state(), QProcess::Running) << listing->readAllStandardError().toStdString();

    const pid_t pid = pid_t(listing->processId());
    ASSERT_EQ(::kill(sent.toGroup ? -pid : pid, sent.signalNumber), 0);
    const SilentRunResult ended = SilentInstallerRuns::Finish(*listing, logs);

    EXPECT_FALSE(ended.crashed) << Described(ended);
    EXPECT_EQ(ended.exitCode, 2) << Described(ended);
    EXPECT_EQ(ended.closingLine, InstallerClosingLine(2)) << Described(ended);
    EXPECT_TRUE((ended.standardError + ended.standardOutput).contains(sent.told)) << Described(ended);
    EXPECT_TRUE((ended.standardError + ended.standardOutput).contains("The log files are in")) << Described(ended);
    // No table for a script to read, and no failure the signal brought
    // about: the lock was not waited out.
    EXPECT_FALSE(ended.standardOutput.contains(productId)) << Described(ended);
    EXPECT_FALSE(ended.standardError.contains("The installer failed")) << Described(ended);
    const QString log = QString::fromUtf8(ReadFile(ended.mainLog));
    EXPECT_TRUE(log.contains("waits for a database another program holds locked are abandoned")) << Described(ended);

    holder->kill();
    holder->waitForFinished();
    const SilentRunResult again = runs.Run(Command());
    EXPECT_EQ(again.exitCode, 0) << Described(again);
    EXPECT_FALSE(again.standardOutput.isEmpty()) << Described(again);
}

INSTANTIATE_TEST_SUITE_P(Signals, LockWaitSignals, ::testing::ValuesIn(sentSignals),
                         [](const ::testing::TestParamInfo<Sent>& info) { return info.param.name; });

} // namespace
} // namespace lock_wait_signals_test
} // namespace ZolvaInstaller::Testing
