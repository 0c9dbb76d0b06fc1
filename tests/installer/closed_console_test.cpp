// A console that goes away in the middle of a run (the output piped into
// "head", a pager that was quit, a log collector that died), met by silent
// runs of the real installer and back end: the run goes on to its end as it
// would have, its exit code is its own, its log has every line and says once
// that the console's output was closed. The programs of a package find
// SIGPIPE at its default, whatever the installer was started with.
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace ZolvaInstaller::Testing {
namespace closed_console_test {
namespace {

using namespace OfflineProduct;

const QString closedNote = QStringLiteral("<Console> The console's standard output was closed (Broken pipe)");

// A program of the core for `phase`: it writes the signals it finds ignored
// (its SigIgn line) into `folder`/<phase>.sigign and, while
// <phase>.hold is there, waits for <phase>.go.
QByteArray PhaseScript(const QString& folder, const QString& phase)
{
    const QByteArray at = (folder + "/" + phase).toUtf8();
    return "grep '^SigIgn' /proc/self/status > '" + at + ".sigign'\nif [ -e '" + at + ".hold' ]; then\n  while [ ! -e '" +
           at + ".go' ]; do sleep 0.05; done\nfi\nexit 0\n";
}

TestPackageDescription WithPhasePrograms(const QString& serverUrl, const QString& folder)
{
    TestPackageDescription description = Description(serverUrl);
    for (TestUnifiedPackage& unit : description.packages) {
        if (unit.id != coreId) {
            continue;
        }
        for (const QString phase : {"post-install", "pre-remove"}) {
            unit.payloads.append(TestPayload::Script(phase + ".sh", PhaseScript(folder, phase)));
            TestCustomAction action;
            action.id = coreId + "." + phase;
            action.executionType = phase;
            action.fileName = "[Payload]/" + phase + ".sh";
            unit.customActions.append(action);
        }
    }
    return description;
}

// The first line that arrives on `descriptor`, read without a time limit
// (the run writes one early); empty at the end of the pipe.
QByteArray FirstLine(int descriptor)
{
    QByteArray line;
    char next = 0;
    while (!line.endsWith('\n')) {
        const ssize_t got = ::read(descriptor, &next, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        line += next;
    }
    return line;
}

class ClosedConsole : public ::testing::Test {
protected:
    ClosedConsole() { ServePackageFolder(server, package); }

    // A run whose standard output and standard error share one pipe that the
    // test closes once it has read the first line; the program of `phase`
    // holds the run until then, so that the run has lines left to write.
    SilentRunResult RunIntoPipeClosedAfterFirstLine(const QStringList& arguments, const QString& phase,
                                                    QByteArray& firstLine)
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no pipe";
            return {};
        }
        markers.WriteFile(phase + ".hold", "");
        runs.WriteOutputTo(ends[1]);
        QString logFolder;
        const std::unique_ptr<QProcess> process = runs.Start(arguments, logFolder);
        runs.WriteOutputTo(-1);
        process->waitForStarted();
        ::close(ends[1]);
        firstLine = FirstLine(ends[0]);
        ::close(ends[0]);
        markers.WriteFile(phase + ".go", "");
        return SilentInstallerRuns::Finish(*process, logFolder);
    }

    QStringList Installed() const { return FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")); }
    QStringList Registered() const
    {
        const QString database = RunDatabaseFile(package);
        return QFileInfo::exists(database) ? SqliteRows(database, "SELECT id FROM component ORDER BY id")
                                           : QStringList();
    }
    // Whether the program of `phase` found SIGPIPE ignored (its SigIgn mask
    // has bit 13 - 1).
    bool BrokenPipeIgnoredIn(const QString& phase) const
    {
        const QByteArray line = ReadFile(markers.Join(phase + ".sigign")).trimmed();
        bool parsed = false;
        const qulonglong mask = line.mid(line.indexOf(':') + 1).trimmed().toULongLong(&parsed, 16);
        EXPECT_TRUE(line.startsWith("SigIgn:") && parsed) << phase.toStdString() << ": '" << line.toStdString() << "'";
        return (mask & (1ULL << (SIGPIPE - 1))) != 0;
    }

    static void ExpectCompleteLog(const SilentRunResult& run, const QByteArray& firstLine)
    {
        ASSERT_FALSE(firstLine.isEmpty()) << Described(run);
        EXPECT_FALSE(run.crashed) << Described(run);
        EXPECT_EQ(run.exitCode, 0) << Described(run);
        EXPECT_EQ(run.closingLine, InstallerClosingLine(0)) << Described(run);
        const QString log = QString::fromUtf8(ReadFile(run.mainLog));
        EXPECT_EQ(log.count(closedNote), 1) << Described(run);
        // What the console showed before it went is in the log as well.
        EXPECT_TRUE(log.contains(QString::fromUtf8(firstLine.trimmed()))) << Described(run);
    }

    TempTree markers;
    HttpTestServer server;
    TestPackage package{WithPhasePrograms(server.Url(""), markers.Path())};
    SilentInstallerRuns runs{package};
    QString installDir = QDir(package.Root()).filePath("install");
};

TEST_F(ClosedConsole, AnInstallWhoseConsoleWentAwayCompletes)
{
    QByteArray firstLine;
    const SilentRunResult install = RunIntoPipeClosedAfterFirstLine(
        runs.ActionArguments("install", productId, productVersion, installDir), "post-install", firstLine);
    ExpectCompleteLog(install, firstLine);
    EXPECT_EQ(Installed(), InstalledNames({coreId, docsId, pluginsId})) << Described(install);
    EXPECT_EQ(Registered(), QStringList({productId, coreId, docsId, pluginsId}));
    EXPECT_TRUE(RunningBackEnds(package).isEmpty());
    // Nothing is left to be finished: a removal takes everything.
    const SilentRunResult remove = runs.Run(runs.ActionArguments("remove", productId, productVersion));
    EXPECT_EQ(remove.exitCode, 0) << Described(remove);
    EXPECT_EQ(Installed(), QStringList());
}

TEST_F(ClosedConsole, ARemovalWhoseConsoleWentAwayCompletesWithItsSelfRemoval)
{
    const SilentRunResult install = runs.Run(runs.ActionArguments("install", productId, productVersion, installDir));
    ASSERT_EQ(install.exitCode, 0) << Described(install);
    QByteArray firstLine;
    const SilentRunResult remove =
        RunIntoPipeClosedAfterFirstLine(runs.ActionArguments("remove", productId, productVersion), "pre-remove", firstLine);
    ExpectCompleteLog(remove, firstLine);
    EXPECT_EQ(Installed(), QStringList()) << Described(remove);
    EXPECT_EQ(Registered(), QStringList());
    // The self-removing copy writes to the same closed pipe, and ends as it
    // would have.
    ASSERT_TRUE(remove.selfRemovalStarted) << Described(remove);
    EXPECT_EQ(remove.selfRemovalClosingLine, InstallerClosingLine(0)) << remove.selfRemovalLog.toStdString();
}

class PackageProgramSignals : public ClosedConsole, public ::testing::WithParamInterface<bool> {};

// Caught by the programs, SIGPIPE is back at its default in what they start;
// an installer started with it ignored (by a parent that ignores it) does
// not hand that on to the programs of a package either.
TEST_P(PackageProgramSignals, APackageProgramFindsTheBrokenPipeSignalAtItsDefault)
{
    runs.IgnoreAtStart(GetParam() ? QList<int>{SIGPIPE} : QList<int>{});
    const SilentRunResult install = runs.Run(runs.ActionArguments("install", productId, productVersion, installDir));
    ASSERT_EQ(install.exitCode, 0) << Described(install);
    EXPECT_FALSE(BrokenPipeIgnoredIn("post-install"));
    const SilentRunResult remove = runs.Run(runs.ActionArguments("remove", productId, productVersion));
    ASSERT_EQ(remove.exitCode, 0) << Described(remove);
    EXPECT_FALSE(BrokenPipeIgnoredIn("pre-remove"));
}

INSTANTIATE_TEST_SUITE_P(InstallerStarted, PackageProgramSignals, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WithTheSignalIgnored" : "WithTheDefault"; });

} // namespace
} // namespace closed_console_test
} // namespace ZolvaInstaller::Testing
