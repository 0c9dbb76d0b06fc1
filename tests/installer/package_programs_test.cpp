// Programs a package runs after its installation that misbehave, run by the
// real installer and back end: one that reads its input, one that a signal
// ends, one that prints terminal sequences, one that prints megabytes. Each run ends with a message
// that names what the program did, the log says the same, and a second run
// finds the machine as the first left it.
#include "tests/installer/installer_runs.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {
namespace package_programs_test {
namespace {

using namespace OfflineProduct;

class PackagePrograms : public ::testing::Test {
protected:
    void Use(const QByteArray& body)
    {
        package = std::make_unique<TestPackage>(WithCorePostInstallProgram(server.Url(""), "after.sh", body));
        ServePackageFolder(server, *package);
        runs = std::make_unique<SilentInstallerRuns>(*package);
        installDir = QDir(package->Root()).filePath("install");
    }

    SilentRunResult Install() const
    {
        return runs->Run(runs->ActionArguments("install", productId, productVersion, installDir));
    }

    QStringList Registered() const
    {
        const QString database = RunDatabaseFile(*package);
        return QFileInfo::exists(database) ? SqliteRows(database, "SELECT id FROM component ORDER BY id")
                                           : QStringList();
    }

    QStringList Installed() const { return FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")); }

    // A failed install: rolled back, nothing registered, no back end left.
    void ExpectNothingLeft(const SilentRunResult& run) const
    {
        EXPECT_EQ(run.exitCode, 1) << Described(run);
        EXPECT_EQ(Installed(), QStringList()) << Described(run);
        EXPECT_EQ(Registered(), QStringList());
        EXPECT_TRUE(RunningBackEnds(*package).isEmpty());
    }

    HttpTestServer server;
    std::unique_ptr<TestPackage> package;
    std::unique_ptr<SilentInstallerRuns> runs;
    QString installDir;
};

// Nothing is written to the program's input: a read of it ends at once
// (where it waited for the whole two hours a program may take), and the
// install goes on.
TEST_F(PackagePrograms, AProgramThatReadsItsInputFindsItEmptyAndTheInstallCompletes)
{
    TempTree outside;
    const QString marker = outside.Join("answer");
    Use("if IFS= read -r line; then echo \"read: $line\" > '" + marker.toUtf8() +
        "'; else echo 'end of input' > '" + marker.toUtf8() + "'; fi\nexit 0\n");
    const SilentRunResult run = Install();
    ASSERT_FALSE(run.crashed) << "the run did not end by itself: " << Described(run);
    EXPECT_EQ(run.exitCode, 0) << Described(run);
    EXPECT_EQ(ReadFile(marker), "end of input\n");
    EXPECT_EQ(Registered(), QStringList({productId, coreId, docsId, pluginsId}));
}

// A program a signal ends is named with that signal on the terminal and in
// the back end's log (not as a program that "completed with the code 11");
// the install is rolled back, and a second install finds the machine as the
// first left it and ends the same way.
TEST_F(PackagePrograms, AProgramEndedByASignalIsToldByItsSignalAndTheInstallIsRolledBack)
{
    Use("echo about to end\nkill -SEGV $$\n");
    const QString told = "The program was ended by signal 11 (Segmentation fault).";
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        const SilentRunResult run = Install();
        ExpectNothingLeft(run);
        EXPECT_TRUE(run.standardError.contains("/after.sh' with arguments '' errors were received:\nabout to end\n"))
            << Described(run);
        EXPECT_TRUE(run.standardError.contains(told)) << Described(run);
        EXPECT_TRUE(run.standardError.contains("The log files are in")) << Described(run);
        const QString backEndLogs = BackEndLogText(run.logFolder);
        EXPECT_TRUE(backEndLogs.contains(told));
        EXPECT_TRUE(backEndLogs.contains(QRegularExpression("The application '[^']*/after.sh' was ended by signal 11")));
        EXPECT_FALSE(backEndLogs.contains(QRegularExpression("The application '[^']*/after.sh' completed with")));
    }
}

// What a program prints reaches the user's terminal as text: an escape
// sequence, a bell or a carriage return that would recolour, rewrite or hide
// the lines before it is shown escaped, as in the log; its words stay.
TEST_F(PackagePrograms, TerminalSequencesAProgramPrintsAreShownAsTextNotObeyed)
{
    Use("printf 'start \\033[31mred\\033[0m bell \\007 back \\r over \\302\\233 end\\n'\nexit 3\n");
    const SilentRunResult run = Install();
    ExpectNothingLeft(run);
    const QString printed = run.standardOutput + run.standardError;
    for (const QChar control : {QChar(0x1b), QChar(0x07), QChar(u'\r'), QChar(0x9b)}) {
        EXPECT_FALSE(printed.contains(control)) << "U+" << std::hex << int(control.unicode()) << ": " << Described(run);
    }
    EXPECT_TRUE(run.standardError.contains("start \\x1b[31mred\\x1b[0m bell \\x07 back \\r over \\u009b end"))
        << Described(run);
    EXPECT_TRUE(BackEndLogText(run.logFolder).contains("start \\x1b[31mred\\x1b[0m bell \\x07"));
}

// Megabytes of output do not flood the terminal: the failure names the
// program and its exit code, keeps the head and tail of what it printed and
// says how much is left out; the back end's log holds far more of it.
TEST_F(PackagePrograms, AProgramThatPrintsMegabytesIsToldBrieflyWithItsCodeAndTheLogKeepsMore)
{
    Use("head -c 3000000 /dev/zero | tr '\\0' x\necho\necho 'the end of it'\nexit 2\n");
    const SilentRunResult run = Install();
    ExpectNothingLeft(run);
    EXPECT_LT(run.standardError.size(), 64 * 1024) << run.standardError.left(2000).toStdString();
    EXPECT_TRUE(run.standardError.contains(QRegularExpression("The application '[^']*/after.sh' ended with code 2\\.")))
        << run.standardError.right(3000).toStdString();
    EXPECT_TRUE(run.standardError.contains("the end of it"));
    EXPECT_TRUE(run.standardError.contains(QRegularExpression("bytes left out here; the log has them")));
    EXPECT_TRUE(run.standardError.contains("The log files are in"));
    EXPECT_GT(BackEndLogText(run.logFolder).count(u'x'), 1000 * 1000);
}

// A program that closes its output and goes on working is waited for to its
// end: its exit code decides, not the end of its output.
TEST_F(PackagePrograms, AProgramThatClosesItsOutputAndRunsOnIsWaitedForToItsEnd)
{
    TempTree outside;
    const QString marker = outside.Join("finished");
    Use("echo closing\nexec >&- 2>&-\nsleep 1\necho finished > '" + marker.toUtf8() + "'\nexit 4\n");
    const SilentRunResult run = Install();
    ExpectNothingLeft(run);
    EXPECT_EQ(ReadFile(marker), "finished\n") << "the program ran to its end";
    EXPECT_TRUE(run.standardError.contains(QRegularExpression("The application '[^']*/after.sh' ended with code 4\\.")))
        << Described(run);
}

// A program that removes a file its component installed (it runs in the
// installation folder) leaves an installation whose removal completes and
// leaves nothing of the product.
TEST_F(PackagePrograms, AProgramThatRemovesAnInstalledFileLeavesARemovalThatCompletes)
{
    Use("rm share/studio/readme.txt\nexit 0\n");
    const SilentRunResult install = Install();
    ASSERT_EQ(install.exitCode, 0) << Described(install);
    ASSERT_FALSE(Installed().isEmpty());
    EXPECT_FALSE(Installed().contains("share/studio/readme.txt")) << Installed().join(", ").toStdString();

    const SilentRunResult remove = runs->Run(runs->ActionArguments("remove", productId, productVersion));
    EXPECT_EQ(remove.exitCode, 0) << Described(remove);
    EXPECT_EQ(Installed(), QStringList()) << Described(remove);
    EXPECT_EQ(Registered(), QStringList());
}

}  // namespace
}  // namespace package_programs_test
}  // namespace ZolvaInstaller::Testing
