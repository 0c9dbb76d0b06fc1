/*
 * Starts real programs and small shell scripts to pin down what a launch reports. One form of
 * LaunchProcess fills in output and exit code and returns true when the program timed out or
 * crashed; the other returns the exit code itself and can skip the wait or ask for elevation.
 * Elevated launches go through a replaceable IElevation, so DirectElevation can stand in and
 * record the request. The real elevation command is compared as a list and not run.
 */
#include "core/utils/process_launcher.h"

#include "core/core_exception.h"
#include "core/platform/elevation.h"
#include "tests/support/temp_tree.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using namespace ZolvaInstaller::Core;
using namespace ZolvaInstaller::Testing;

namespace {

// A shell would split, expand or drop these if they were ever joined into one command line. The
// empty one at the end must arrive as an argument too.
const QList<QString> kAwkwardArguments = {"two words", "it's", "say \"hi\"", "$HOME", "`id`", "a;b", "*", ""};

// Writes an executable shell script and returns its path.
QString Script(const TempTree& temp, const QString& name, const QByteArray& body)
{
    const QString path = temp.WriteFile(name, "#!/bin/sh\n" + body + "\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

TEST(CreateQProcess, RefusesMissingAndNonExecutablePrograms)
{
    TempTree temp;
    EXPECT_EQ(Utils::CreateQProcess(temp.Join("missing"), {}, QString()), nullptr);
    EXPECT_EQ(Utils::CreateQProcess(temp.WriteFile("plain", "x"), {}, QString()), nullptr);
    // The process is handed over set up but not started, and the caller owns it.
    std::unique_ptr<QProcess> process(Utils::CreateQProcess("/bin/true", {"a"}, QString()));
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(process->program(), "/bin/true");
    EXPECT_EQ(process->arguments(), QStringList({"a"}));
    EXPECT_TRUE(process->workingDirectory().isEmpty());
    EXPECT_EQ(process->processChannelMode(), QProcess::MergedChannels);
    EXPECT_EQ(process->state(), QProcess::NotRunning);
    std::unique_ptr<QProcess> inFolder(Utils::CreateQProcess("/bin/true", {}, temp.Path()));
    EXPECT_EQ(inFolder->workingDirectory(), temp.Path());
}

TEST(LaunchProcessWithTimeout, ExitCodesOutputAndArguments)
{
    TempTree temp;
    QString output;
    int exitCode = -5;
    const QString threeScript = Script(temp, "three.sh", "echo out; echo err >&2; exit 3");
    // False although the script exits with 3: an ordinary end is no failure of the launch,
    // whatever its code. The starting value -5 shows that the code was really set.
    EXPECT_FALSE(Utils::LaunchProcess(threeScript, {}, QString(), output, exitCode, 10000));
    EXPECT_EQ(exitCode, 3);
    EXPECT_EQ(output, "out\nerr\n");

    // printf repeats its format for each argument, so the bars show where one ends, even the empty
    // one. The output of the earlier launch is replaced, not added to.
    EXPECT_FALSE(Utils::LaunchProcess("/usr/bin/printf", QList<QString>{"%s|"} + kAwkwardArguments, QString(), output,
                                      exitCode, 10000));
    EXPECT_EQ(output, kAwkwardArguments.join('|') + "|");

    EXPECT_FALSE(Utils::LaunchProcess("/bin/pwd", {}, temp.Path(), output, exitCode, 10000));
    EXPECT_EQ(output.trimmed(), temp.Path());

}

TEST(LaunchProcessWithTimeout, TimeoutEndsTheChildAndAppendsTheReason)
{
    TempTree temp;
    const QString pidFile = temp.Join("pid");
    // `exec` lets sleep take over the shell's process, so the number written to the file is that
    // of the program the timeout has to end.
    const QString sleeper = Script(temp, "sleeper.sh", "echo $$ > '" + pidFile.toUtf8() + "'; printf a; exec sleep 30");
    QString output;
    int exitCode = 0;
    EXPECT_TRUE(Utils::LaunchProcess(sleeper, {}, QString(), output, exitCode, 3000));
    // The output ended without a line break, so one is put in before the reason.
    EXPECT_EQ(output, "a\nProcess operation timed out");
    EXPECT_NE(exitCode, 0) << "a killed program did not succeed";
    const pid_t child = ReadFile(pidFile).trimmed().toInt();
    ASSERT_GT(child, 0);
    // Signal 0 sends nothing and merely asks whether the process exists. A dead child not yet
    // waited for would still count, so it must have been reaped as well.
    EXPECT_NE(kill(child, 0), 0) << "the timed-out child is still running";
}

TEST(LaunchProcessWithTimeout, CrashIsAFailureWithANonZeroCode)
{
    TempTree temp;
    QString output;
    int exitCode = 0;
    EXPECT_TRUE(Utils::LaunchProcess(Script(temp, "crash.sh", "kill -SEGV $$"), {}, QString(), output, exitCode,
                                     10000));
    EXPECT_NE(exitCode, 0);
}

TEST(LaunchProcessPlain, ReturnsTheExitCodeAndNeverZeroForACrash)
{
    TempTree temp;
    EXPECT_EQ(Utils::LaunchProcess(Script(temp, "five.sh", "exit 5"), {}, true, false), 5);
    EXPECT_EQ(Utils::LaunchProcess("/bin/true", {}, true, false), 0);
    // A program ended by a signal has no exit code of its own; 0 here would pass for success. The
    // same goes for one that could not be started.
    EXPECT_NE(Utils::LaunchProcess(Script(temp, "crash.sh", "kill -KILL $$"), {}, true, false), 0);
    EXPECT_NE(Utils::LaunchProcess(temp.Join("missing"), {}, true, false), 0);
}

TEST(LaunchProcessPlain, WithoutWaitingTheProgramOutlivesTheCall)
{
    TempTree temp;
    const QString marker = temp.Join("done");
    const QString late = Script(temp, "late.sh", "sleep 1; touch \"$1\"");
    // Without waiting, 0 means just that the program started. Its one second of sleep leaves time
    // to see that the marker is not there yet.
    EXPECT_EQ(Utils::LaunchProcess(late, {marker}, false, false), 0);
    EXPECT_FALSE(QFile::exists(marker)) << "the call does not wait";
    // Waits up to 300 × 50 ms = 15 seconds but stops as soon as the marker appears, so a slow
    // machine does not fail the test.
    for (int i = 0; i < 300 && !QFile::exists(marker); ++i) {
        usleep(50 * 1000);
    }
    EXPECT_TRUE(QFile::exists(marker)) << "the program was ended with the call";
    EXPECT_NE(Utils::LaunchProcess(temp.Join("missing"), {}, false, false), 0);
}

// Runs the program directly, as the system's elevation would after the user
// agreed, and remembers what it was asked.
class DirectElevation : public Platform::IElevation {
public:
    int RunElevated(const QString& program, const QList<QString>& arguments, const QString& workingDirectory,
                    const QString& prompt) override
    {
        askedProgram = program;
        askedArguments = arguments;
        askedFolder = workingDirectory;
        askedPrompt = prompt;
        QProcess process;
        process.setWorkingDirectory(workingDirectory);
        process.start(program, arguments);
        process.waitForFinished(-1);
        // A crash becomes -1, since the exit code means nothing then.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    // Static because SetElevation takes ownership of the object and the tests keep no pointer to
    // it. The values outlast the object and stay until the next elevated run.
    static inline QString askedProgram, askedFolder, askedPrompt;
    static inline QList<QString> askedArguments;
};

class ElevatedLaunch : public ::testing::Test {
protected:
    void SetUp() override { Platform::SetElevation(std::make_unique<DirectElevation>()); }
    // The elevation is shared by the whole process, so the fake must be taken out again before
    // other tests run.
    void TearDown() override { Platform::SetElevation(nullptr); }
};

TEST_F(ElevatedLaunch, ArgumentsArriveUnchangedWithAdminLast)
{
    TempTree temp;
    const QString record = temp.Join("arguments");
    const QString script =
        Script(temp, "record.sh", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record.toUtf8() + "'; exit 7");
    EXPECT_EQ(Utils::LaunchProcess(script, kAwkwardArguments, true, true), 7);
    EXPECT_EQ(DirectElevation::askedArguments.last(), "--admin");
    // The caller names no working folder; the program's own folder is used.
    EXPECT_EQ(DirectElevation::askedFolder, temp.Path());
    EXPECT_FALSE(DirectElevation::askedPrompt.isEmpty());
    EXPECT_EQ(QString::fromUtf8(ReadFile(record)), (kAwkwardArguments + QList<QString>{"--admin"}).join('\n') + "\n");
}

TEST(ElevationCommand, IsAnArgumentVectorWithThePassedEnvironment)
{
    const QList<QString> graphical =
        Platform::ElevationCommand("/opt/x/installer", {"a b", "$c"}, "/opt/x", {"DISPLAY=:0"}, true);
    // pkexec keeps neither the caller's folder nor its environment, so env sets both before it
    // starts the program.
    EXPECT_EQ(graphical, QList<QString>({"pkexec", "/usr/bin/env", "--chdir=/opt/x", "DISPLAY=:0", "/opt/x/installer",
                                         "a b", "$c"}));
    // With -n, sudo fails instead of asking for a password. An empty folder leaves out --chdir.
    const QList<QString> console = Platform::ElevationCommand("/opt/x/installer", {}, QString(), {}, false);
    EXPECT_EQ(console, QList<QString>({"sudo", "-n", "--", "/usr/bin/env", "/opt/x/installer"}));
    const QList<QString> withEquals = Platform::ElevationCommand("/opt/a=b/run", {"x"}, QString(), {}, false);
    // env would take a path containing '=' for a variable to set. The shell gets the path as $0
    // and the rest as "$@", so nothing is split or expanded.
    EXPECT_EQ(withEquals.mid(3), QList<QString>({"/usr/bin/env", "/bin/sh", "-c", "exec \"$0\" \"$@\"",
                                                 "/opt/a=b/run", "x"}));
}

TEST(ShellUtils, StatusAndOutput)
{
    Utils::ShellUtils shell;
    std::string output = "before:";
    EXPECT_EQ(shell.ShellCommandStatusOutput("echo hello", output), 0);
    // Output is added to what the string held, without its final line break.
    EXPECT_EQ(output, "before:hello");
    std::string nothing = "kept";
    EXPECT_EQ(shell.ShellCommandStatusOutput("sh -c 'exit 2'", nothing), 2);
    EXPECT_EQ(nothing, "kept");
    std::string twoLines;
    EXPECT_EQ(shell.ShellCommandStatusOutput("sh -c \"printf 'a\\nb\\n'; echo oops >&2; exit 1\"", twoLines), 1);
    EXPECT_EQ(twoLines, "a\nb\noops");
    std::string unmarked;
    EXPECT_EQ(shell.ShellCommandStatusOutput("exit 0", unmarked), 1) << "no status was printed, so no success";
    // This call returns the raw wait status, which holds the exit code in its second byte: 1 × 256
    // = 256. The other call returns the plain code.
    EXPECT_EQ(shell.ShellCommand("exit 1"), 256);
    EXPECT_EQ(shell.ShellCommand("true"), 0);
}

}  // namespace
