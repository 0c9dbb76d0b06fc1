// The stowkeeper program as the installer starts it: exit code, standard
// output and standard error, and what it logged.
#include "tests/stowkeeper/held_lock.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/log_test_support.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_package.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace ZolvaInstaller::Testing;

namespace {

// Each test starts the built back end as a child process and compares its results with fixed
// texts. The fixture owns one test package, and googletest makes a new fixture object for each
// test, so a log or database can only come from runs of the same test. Start is the plain way to
// run the program. The log is then reached either through Logged, which looks into the log folder,
// or through the file that the run names on standard error. A table of command lines covers runs
// that end in help or a refusal, and single tests cover logging, a failed operation, the instance
// lock and the file size limit.
class StowkeeperProgramTest : public ::testing::Test {
protected:
    TestRunResult Start(const QStringList& arguments) const
    {
        // A crash is only an EXPECT, because an ASSERT cannot leave a function that returns a
        // value. The result is returned all the same, so the caller's own checks still run and
        // show what was printed.
        const TestRunResult run = package.Run(arguments);
        EXPECT_FALSE(run.crashed) << arguments.join(' ').toStdString();
        return run;
    }

    // The texts of the one log file that the run left in the log folder.
    QStringList Logged() const
    {
        const QDir logs(package.LogFolder());
        const QStringList files = logs.entryList({"*.log"}, QDir::Files);
        EXPECT_EQ(files.size(), 1) << files.join(' ').toStdString();
        // The count above does not stop the test, so an empty folder must be caught here before
        // first() is called on an empty list. Callers get an empty list then and have to check for
        // it.
        return files.isEmpty() ? QStringList() : LogTexts(logs.filePath(files.first()));
    }

    // No unified package: only the back end, its manifest and a private HOME.
    const TestPackage package{TestPackageDescription()};
    // Members are initialised in the order of their declaration, so this one has to stay below
    // package, from which it is read.
    const QString logs = package.LogFolder();
};

// One command line and its expected end. The text for standard error is compared whole, so it
// includes the closing line feed, and {} stands for no output at all.
struct ExitCase {
    const char* name;
    QStringList arguments;
    int exitCode;
    bool printsHelp;
    QString standardError;
};

// Googletest finds this by the namespace of its argument and uses it to show a failing parameter.
// Without it the bytes of the structure would be printed.
void PrintTo(const ExitCase& c, std::ostream* os)
{
    *os << c.name;
}

class StowkeeperExitTest : public StowkeeperProgramTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(StowkeeperExitTest, EndsWithTheCodeAndTextsOfItsPath)
{
    const ExitCase& c = GetParam();
    const TestRunResult run = Start(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    // The usage line carries the full path under which the program was started, so it is built
    // from the package and cannot be a constant.
    const QString usageLine = QString("Usage: %1 [options]\n").arg(package.StowkeeperProgram());
    // Comparing two truth values checks both directions: help must appear where it is expected and
    // must not appear in the other rows.
    EXPECT_EQ(run.standardOutput.startsWith(usageLine), c.printsHelp) << run.standardOutput.toStdString();
    if (c.printsHelp) {
        EXPECT_TRUE(run.standardOutput.contains("    --install-dir - The installation folder.\n"))
            << run.standardOutput.toStdString();
    } else {
        EXPECT_EQ(run.standardOutput, QString());
    }
    EXPECT_EQ(run.standardError, c.standardError);
    // The shipped English texts stand in for every key.
    static const QRegularExpression rawKey(R"(\[[A-Z][A-Za-z0-9]*[|\]])");
    // The pattern wants a bracket, a capital letter, then letters or digits up to a bar or a
    // closing bracket. "[SomeKey]" and "[SomeKey|" match, while "[options]" in the usage line does
    // not, because it begins with a small letter.
    EXPECT_FALSE(run.standardOutput.contains(rawKey)) << run.standardOutput.toStdString();
    EXPECT_FALSE(run.standardError.contains(rawKey)) << run.standardError.toStdString();
}

const QString productError = "Command line arguments validation error: Product id or version are not specified in "
                             "the command line\n";
// It begins with a blank, since it is appended directly to a finished sentence.
const QString seeHelp = " Run the program with --help to see its options.\n";

// The rows that print help end with 1, the refused ones with 3. Help is answered before the other
// arguments are judged, so it wins over a bad action and an unknown option. "/?" asks for help
// only as the first argument; after --action it is that option's value and is refused. The names
// become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Paths, StowkeeperExitTest,
    ::testing::Values(
        ExitCase{"NoArgument", {}, 1, true, {}},
        ExitCase{"QuestionMarkFirst", {"/?", "--action", "bogus"}, 1, true, {}},
        ExitCase{"QuestionMarkElsewhereIsAValue",
                 {"--action", "/?"},
                 3,
                 false,
                 "Command line arguments validation error: The value of the option '--action' is not valid." +
                     seeHelp},
        ExitCase{"HelpBeforeValidation", {"--help", "--action", "Install"}, 1, true, {}},
        ExitCase{"FlagWithAValue",
                 {"--force", "yes", "--action", "remove"},
                 3,
                 false,
                 "The option '--force' takes no value." + seeHelp},
        ExitCase{"OptionWithoutItsValueAtTheEnd",
                 {"--action", "install", "--install-dir"},
                 3,
                 false,
                 "The option '--install-dir' needs a value." + seeHelp},
        ExitCase{"OptionWithoutItsValueBeforeTheNext",
                 {"--install-dir", "--action", "install"},
                 3,
                 false,
                 "The option '--install-dir' needs a value." + seeHelp},
        ExitCase{"PropertyWithoutAName",
                 {"--action", "install", "--property", "=1"},
                 3,
                 false,
                 "The option '--property' needs a value of the form NAME=VALUE.\n"},
        ExitCase{"MisspeltOption",
                 {"--action", "install", "--instal-dir", "/tmp/x", "--product-id", "p", "--product-ver", "1"},
                 3,
                 false,
                 "Unknown option '--instal-dir'." + seeHelp},
        ExitCase{"UnknownShortOption", {"-z", "--action", "remove"}, 3, false, "Unknown option '-z'." + seeHelp},
        ExitCase{"StrayWord", {"remove", "--action", "remove"}, 3, false, "Unknown option 'remove'." + seeHelp},
        ExitCase{"HelpWinsOverAnUnknownOption", {"--instal-dir", "x", "--help"}, 1, true, {}},
        ExitCase{"MissingAction",
                 {"--product-id", "p", "--product-ver", "1"},
                 3,
                 false,
                 "Command line arguments validation error: The option '--action' is required." + seeHelp},
        ExitCase{"MissingProduct", {"--action", "install", "--product-id", "p"}, 3, false, productError},
        ExitCase{"DownloadDirIsNoOptionOfTheBackEnd",
                 {"--action", "remove", "--download-dir", "/tmp", "--product-ver", "1"},
                 3,
                 false,
                 "Unknown option '--download-dir'." + seeHelp}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

TEST_F(StowkeeperProgramTest, ValidationFailureIsLoggedInTheGivenLogFolderBeforeTheClosingLine)
{
    // The product version is left out, so validation fails, yet the log folder given on the same
    // command line must already be in use.
    const TestRunResult run = Start({"--log-dir", logs, "--action", "repair", "--product-id", "p"});
    EXPECT_EQ(run.exitCode, 3);
    const QStringList texts = Logged();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.contains("Starting stowkeeper."));
    // The English texts come from the bundle's own translation file.
    const QString bundleTexts = QFileInfo(package.StowkeeperProgram()).absolutePath() + "/../Resources/stk.en_US.qm";
    // The log shows the path without "..", so "Contents/MacOS/../Resources" has to be folded to
    // "Contents/Resources" before the comparison.
    EXPECT_TRUE(texts.contains(QString("TranslationFile: Loaded file with translations %1 for locale en_US")
                                   .arg(QDir::cleanPath(bundleTexts))))
        << texts.join('\n').toStdString();
    // The constant ends with a line feed for standard error; a log text has none.
    EXPECT_TRUE(texts.contains(productError.trimmed())) << texts.join('\n').toStdString();
    EXPECT_EQ(texts.last(), "<Stowkeeper> >>> THE STOWKEEPER FINISHED WITH CODE 3 <<<");
}

// A run that passes validation reaches the package operation; every failure
// there is reported as "Error: " and the reason, with exit code 1.
TEST_F(StowkeeperProgramTest, AFailedOperationIsReportedOnStandardErrorAndInTheLog)
{
    // A repair with neither a manifest nor the component's id and version.
    const TestRunResult run =
        Start({"--log-dir", logs, "--action", "repair", "--product-id", "p", "--product-ver", "1"});
    EXPECT_EQ(run.exitCode, 1);
    const QString reason = "Error: Component id and version are not specified in command line. Cannot obtain "
                           "package data from Cache DB.";
    // The line that names the log file is taken out first, so that the rest can be compared as a
    // whole.
    EXPECT_EQ(WithoutLogFileLine(run.standardError), reason + "\n");
    EXPECT_EQ(run.standardOutput, QString());
    // The log named on standard error is the run's log, in the given folder.
    const QString named = NamedLogFile(run.standardError);
    // The test stops here if no log was named, because the checks below read that file.
    ASSERT_FALSE(named.isEmpty()) << run.standardError.toStdString();
    EXPECT_EQ(QFileInfo(named).absolutePath(), QFileInfo(logs).absoluteFilePath());
    const QStringList texts = LogTexts(named);
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.contains(reason));
    EXPECT_EQ(texts.last(), "<Stowkeeper> >>> THE STOWKEEPER FINISHED WITH CODE 1 <<<");
}

TEST_F(StowkeeperProgramTest, ASecondInstanceStopsAtOnceAndSaysWhy)
{
    const QFileInfo database(RunDatabaseFile(package));
    // No run has taken place yet, so the folder for the lock file must be made first.
    ASSERT_TRUE(QDir().mkpath(database.absolutePath()));
    HeldLock lock(database.dir().filePath(".stowkeeper_lock_file"));
    ASSERT_TRUE(lock.Take());
    // Both runs get the same arguments, which leaves the lock as the only difference between them.
    const QStringList completion{"--log-dir", logs, "--action", "complete-session", "--session", "s1"};
    const TestRunResult run = Start(completion);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.standardOutput, QString());
    EXPECT_EQ(WithoutLogFileLine(run.standardError), "Error: Another instance of stowkeeper is running. Exiting.\n");
    // The refused run's log is in the given folder and names the reason.
    const QString named = NamedLogFile(run.standardError);
    EXPECT_EQ(QFileInfo(named).absolutePath(), QFileInfo(logs).absoluteFilePath());
    EXPECT_FALSE(LogTexts(named).filter("Another instance of stowkeeper is running. Exiting.").isEmpty());
    // The refusal must come before the database is created.
    EXPECT_FALSE(IsPresent(database.filePath()));

    lock.Release();
    // No session "s1" was ever started, so the complaint about its file proves that this run got
    // beyond the lock.
    const TestRunResult after = Start(completion);
    EXPECT_TRUE(after.standardError.startsWith("Error: No session file '"))
        << "with the lock free the same run gets past it: " << after.standardError.toStdString();
}

TEST_F(StowkeeperProgramTest, AWritePastTheFileSizeLimitFailsInsteadOfEndingTheRun)
{
    // As under a shell's "ulimit -f": the first lines of the log pass the
    // limit, and SIGXFSZ at its default action would end the run there.
    QProcess process;
    process.setProcessEnvironment(package.Environment());
    // This runs in the child after the fork and before the program is loaded, so it keeps to plain
    // system calls and leaves through _exit.
    process.setChildProcessModifier([] {
        // The soft and the hard limit are both 256 bytes. The limit concerns files, not pipes, so
        // the output can still be collected.
        const rlimit bound{256, 256};
        struct sigaction standard = {};
        // An ignored signal stays ignored in a newly loaded program. Setting the default action
        // makes the test independent of what the test process inherited.
        standard.sa_handler = SIG_DFL;
        // If the preparation fails, the child ends with 126, which the check for 3 below reports.
        if (::setrlimit(RLIMIT_FSIZE, &bound) != 0 || ::sigaction(SIGXFSZ, &standard, nullptr) != 0) {
            ::_exit(126);
        }
    });
    process.start(package.StowkeeperProgram(), {"--log-dir", logs, "--no-such-option"});
    const TestRunResult run = FinishRun(process);
    ASSERT_FALSE(run.crashed) << run.standardError.toStdString();
    EXPECT_EQ(run.exitCode, 3) << "the bad command line is still reported";
}

} // namespace
