// Custom actions run through their launchers: programs of the package with
// an argument vector and a bounded wait, library functions in this process,
// and nothing at all unless the files pass the manifest's checksums.
#include "stowkeeper/customactions/custom_action_launcher.h"
#include "stowkeeper/customactions/dynamic_custom_action.h"
#include "stowkeeper/customactions/executable_custom_action.h"
#include "stowkeeper/customactions/library_action_helper.h"
#include "stowkeeper/installunits/scratch_folder.h"

#include "tests/stowkeeper/unit_test_support.h"
#include "tests/support/environment_guard.h"
#include "tests/support/log_test_support.h"
#include "tests/support/privileges.h"
#include "tests/support/small_tmpfs.h"
#include "tests/support/swap_on_read.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::Utils::CustomActionLauncher;
using Core::Utils::LibraryActionHelper;
using StowkeeperCommon::DynamicCustomAction;
using StowkeeperCommon::ExecutableCustomAction;

namespace {

// Starts real shell scripts and functions of a real library through CustomActionLauncher and the
// two action classes, then judges the run by its result, its output, the log and a marker file
// that the started code appends to. An empty marker therefore proves that nothing ran. Each file
// handed to the launcher comes with payload entries holding checksums, and the tests vary the
// file, the entry or the moment of a change to see what is refused. The library tests reuse the
// program fixture and add a helper program in which the functions are called.
const QString integrityFailure =
    "Custom action failed to launch: can't validate integrity of files required for custom action execution!";

// Gives each test its own payload folder and marker, so leftovers of one test cannot pass as the
// result of another.
class CustomActionLauncherTest : public MainLogTest {
protected:
    // Writes into the payload folder, the one passed to the launcher as the package's. Tests that
    // need a file without the execute permission pass a mode such as 0640.
    QString Script(const QString& name, const QByteArray& body, mode_t mode = 0755) const
    {
        return WriteScript(tree, "payload/" + name, body, mode);
    }

    // Describes the file as it is at the time of the call, so call it after the file is written
    // and before a test swaps or rewrites it.
    DataModel::Payload Listed(const QString& name) const { return ListedPayload(payloadFolder, name); }

    // A payload entry whose checksum is that of other content.
    static DataModel::Payload ListedAs(const QString& name, const QByteArray& content)
    {
        // The other content is hashed in a tree of its own, so the payload folder keeps the file
        // that the entry is meant to disagree with.
        TempTree other;
        DataModel::Payload payload;
        payload.SetFileName(name);
        payload.PushBackCheckSum(Sha256Of(other.WriteFile("file", content)));
        return payload;
    }

    // A missing marker reads as an empty text, so comparing with QString() checks that no started
    // code wrote to it.
    QString Marker() const { return IsPresent(marker) ? QString::fromUtf8(ReadFile(marker)) : QString(); }

    // Whether the text (possibly of several lines) was logged.
    bool LoggedError(const QString& text) const { return Logged().join('\n').contains(text); }

    // The members below take their paths from this tree and are initialised in the order of
    // declaration, so it has to stay the first of them.
    TempTree tree;
    const QString payloadFolder = tree.MakeDir("payload");
    const QString marker = tree.Join("marker");
    // "$*" joins the arguments with spaces, so a run without arguments leaves "ran " with a space
    // at its end. The line is appended, so a second run would show as a second line.
    const QByteArray markerLine = "echo \"ran $*\" >> '" + marker.toUtf8() + "'\n";
};

// Without an existing folder of its own to work in, a program works in an
// empty folder of its own that goes with it, never in the folder the run was
// started from (the user's, as root): a scratch file it writes by a relative
// name does not land beside the user's files.
TEST_F(CustomActionLauncherTest, AProgramGetsEachParameterAsOneArgumentAndItsWorkingFolder)
{
    // The script starts the marker afresh with its working folder, adds one bracketed line for
    // each argument, and writes notes.txt by a relative name. That last write shows where relative
    // files land.
    const QString program = Script("action.sh", "pwd > '" + marker.toUtf8() + "'\nfor a in \"$@\"; do echo \"[$a]\" >> '" +
                                                    marker.toUtf8() + "'; done\necho scratch > notes.txt\necho said so\n");
    const QString work = tree.MakeDir("work");
    const QString users = tree.MakeDir("users-folder");
    WriteFileAt(QDir(users).filePath("notes.txt"), "the user's notes\n");
    const QString before = QDir::currentPath();
    // The test moves into a folder that already holds a notes.txt. A program started in the
    // current folder would overwrite it, which the check of its content below would show.
    ASSERT_TRUE(QDir::setCurrent(users));
    // The current folder belongs to the whole process, so it is put back even when an assertion
    // leaves the test early.
    const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
    // Each of these would change if the arguments passed through a shell or were joined: the space
    // would split the first, the semicolon would start a command, $HOME would be expanded and the
    // empty one would vanish. The expected lines keep all four, the last as "[]".
    const QStringList parameters{"a b", "; touch '" + tree.Join("injected") + "'", "$HOME", ""};
    const QString argumentLines = "[a b]\n[; touch '" + tree.Join("injected") + "']\n[$HOME]\n[]\n";
    const QString missing = tree.Join("missing");
    const struct Case {
        const char* name;
        QString workingDirectory;
        bool ownFolder; // else `workingDirectory`
        QString warning; // what the log says of the folder given
    } cases[] = {
        {"an existing folder", work, false, {}},
        {"no folder", "", true, {}},
        {"a missing folder", missing, true, QString("The working folder '%1' of the application").arg(missing)},
        {"a file", program, true, QString("The working folder '%1' of the application").arg(program)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(marker);
        QFile::remove(QDir(work).filePath("notes.txt"));
        // The log grows over all rows, so this position limits the search for a warning to what
        // the current row added.
        const qsizetype mark = Logged().size();
        QString output;
        EXPECT_EQ(CustomActionLauncher::LaunchExecutable(program, parameters, c.workingDirectory, output, payloadFolder,
                                                         {Listed("action.sh")}),
                  0);
        // The first line of the marker is the folder that pwd printed, and the lines after it are
        // the arguments.
        const QStringList lines = Marker().split('\n');
        const QString folder = lines.value(0);
        EXPECT_EQ(lines.mid(1).join('\n'), argumentLines);
        if (c.ownFolder) {
            // Only the text of the path is taken apart here, which works although the folder
            // itself is already gone. The scratch folder is made canonical because the path may
            // lead through links.
            EXPECT_EQ(QFileInfo(folder).path(), QDir(InstallUnits::ScratchFolder()).canonicalPath());
            EXPECT_TRUE(QFileInfo(folder).fileName().startsWith("zolva-program-")) << folder.toStdString();
            EXPECT_FALSE(IsPresent(folder)) << "the program's own folder is left: " << folder.toStdString();
        } else {
            EXPECT_EQ(folder, QDir(work).canonicalPath());
        }
        // The other echo lines of the script are redirected to files, so this one is all that
        // reaches the launcher as output.
        EXPECT_EQ(output, "said so\n");
        EXPECT_FALSE(IsPresent(tree.Join("injected")));
        EXPECT_EQ(ReadFile(QDir(users).filePath("notes.txt")), "the user's notes\n");
        const QString said = Logged().mid(mark).join('\n');
        if (c.warning.isEmpty()) {
            EXPECT_FALSE(said.contains("The working folder")) << said.toStdString();
        } else {
            EXPECT_TRUE(said.contains(c.warning)) << said.toStdString();
        }
    }
    // Hidden entries are listed too, so a leftover of any name in the user's folder would fail the
    // check.
    EXPECT_EQ(QDir(users).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"notes.txt"});
    EXPECT_TRUE(Logged().contains(QString("<CustomActionLauncher> Set workingDirectory to '%1'").arg(work)));
}

TEST_F(CustomActionLauncherTest, ANonZeroExitCodeFailsTheActionUnlessItIgnoresFailures)
{
    const QString program = Script("action.sh", "echo broken\nexit 3\n");
    QString output;
    // The launcher turns the exit code 3 into the result 1. The code itself can be read only from
    // the log, while the output is handed back and also quoted in the error.
    EXPECT_EQ(CustomActionLauncher::LaunchExecutable(program, {"x"}, {}, output, payloadFolder, {Listed("action.sh")}),
              1);
    EXPECT_EQ(output, "broken\n");
    EXPECT_TRUE(LoggedError(
        QString("During the execution of the application '%1' with arguments 'x' errors were received:\nbroken\n")
            .arg(program)));
    EXPECT_TRUE(Logged().contains(
        QString("<CustomActionLauncher> The application '%1' completed with the code 3").arg(program)));

    // Ignoring failures changes only what Execute returns, 0 instead of 1. The action is still
    // logged as completed incorrectly.
    for (const bool ignore : {false, true}) {
        SCOPED_TRACE(ignore);
        ExecutableCustomAction action("act.id", program, {}, {}, ignore, payloadFolder, {Listed("action.sh")});
        EXPECT_EQ(action.Execute(), ignore ? 0 : 1);
        EXPECT_TRUE(Logged().contains("<ExecutableCustomAction> The Custom Action 'act.id' completed incorrectly"));
    }
    const QString goodProgram = Script("good.sh", "exit 0\n");
    ExecutableCustomAction good("good.id", goodProgram, {}, {}, false, payloadFolder, {Listed("good.sh")});
    EXPECT_EQ(good.Execute(), 0);
    EXPECT_TRUE(Logged().contains("<ExecutableCustomAction> The Custom Action 'good.id' is started"));
    EXPECT_TRUE(Logged().contains("<ExecutableCustomAction> The Custom Action 'good.id' completed correctly"));
}

TEST_F(CustomActionLauncherTest, AProgramWithoutExecutePermissionRunsAndGetsItsModeBack)
{
    // The exit codes cover both ways out, because the mode has to be put back after a failing
    // program as well as after a successful one.
    for (const int exitCode : {0, 1}) {
        SCOPED_TRACE(exitCode);
        QFile::remove(marker);
        // The mode 0640 holds no execute bit, so the marker line can appear only if the launcher
        // finds a way to run the file in spite of it.
        const QString program = Script("action.sh", markerLine + "exit " + QByteArray::number(exitCode) + "\n", 0640);
        QString output;
        EXPECT_EQ(CustomActionLauncher::LaunchExecutable(program, {}, {}, output, payloadFolder, {Listed("action.sh")}),
                  exitCode == 0 ? 0 : 1);
        EXPECT_EQ(Marker(), "ran \n");
        EXPECT_EQ(ModeOf(program), mode_t(0640));
        EXPECT_TRUE(Logged().contains(QString("<CustomActionLauncher> The file '%1' is not executable!").arg(program)));
    }
}

// Another user's program without the execute permission runs from root's
// checked copy, which has it: the user's file is never changed, not even
// for a moment (a chmod and its undoing would give it a new change time,
// and a back end killed in between would leave the file changed).
TEST_F(CustomActionLauncherTest, AnotherUsersProgramWithoutExecutePermissionRunsAndIsNeverChanged)
{
    if (!IsRoot()) {
        GTEST_SKIP() << "needs root to give the program to another user";
    }
    const QString program = Script("action.sh", markerLine, 0644);
    const QByteArray native = QFile::encodeName(program);
    ASSERT_EQ(::chown(native.constData(), 47041, 47041), 0);
    // The state is taken after the chown, which itself gives the file a new change time.
    struct stat before {};
    ASSERT_EQ(::stat(native.constData(), &before), 0);

    QString output;
    EXPECT_EQ(CustomActionLauncher::LaunchExecutable(program, {}, {}, output, payloadFolder, {Listed("action.sh")}), 0)
        << output.toStdString();
    EXPECT_EQ(Marker(), "ran \n");
    struct stat after {};
    ASSERT_EQ(::stat(native.constData(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
    // The nanoseconds are compared as well, since a chmod and its undoing could both fall within
    // the second of the chown.
    EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec) << "the user's file was changed";
}

// The copy of another user's program runs where the temporary folder's file
// system runs no programs (mounted "noexec", as /tmp often is): it is made
// beside the program instead.
TEST_F(CustomActionLauncherTest, AnotherUsersProgramRunsWhereTheTemporaryFolderRunsNoPrograms)
{
    // Declared before the environment guard, so the guard is destroyed first and the mount is
    // still there at that moment.
    const SmallTmpfs noPrograms(1024, MS_NOEXEC);
    if (!IsRoot() || !noPrograms.IsMounted()) {
        GTEST_SKIP() << "needs root to give the program to another user and to mount a file system";
    }
    EnvironmentGuard environment;
    // The fixture made the payload folder before this change of TMPDIR, so the program lies
    // outside the file system that runs no programs.
    environment.Set("TMPDIR", QFile::encodeName(noPrograms.Path()));
    const QString program = Script("action.sh", markerLine);
    ASSERT_EQ(::chown(QFile::encodeName(program).constData(), 47041, 47041), 0);

    QString output;
    EXPECT_EQ(CustomActionLauncher::LaunchExecutable(program, {}, {}, output, payloadFolder, {Listed("action.sh")}), 0)
        << output.toStdString();
    EXPECT_EQ(Marker(), "ran \n");
}

TEST_F(CustomActionLauncherTest, NothingRunsOrChangesUnlessTheFilesMatchTheManifest)
{
    // The program has no execute permission, so a launcher that adjusted the mode before checking
    // the file would be caught by the comparison of modes below.
    const QString action = Script("action.sh", markerLine, 0644);
    const QString data = tree.WriteFile("payload/data.txt", "data");
    const QString stray = Script("stray.sh", markerLine, 0644);
    // This entry names the file but carries no checksum. Being listed is not enough to run.
    DataModel::Payload unchecked;
    unchecked.SetFileName("action.sh");
    const DataModel::Payload actionChanged = ListedAs("action.sh", "#!/bin/sh\nexit 0\n");
    const DataModel::Payload dataChanged = ListedAs("data.txt", "data as the manifest knew it");
    const QString linkOutside = tree.Join("outside-link.sh");
    // The link leads to a listed file with the right content, yet its own path lies outside the
    // payload folder, and that is refused.
    ASSERT_TRUE(QFile::link(action, linkOutside));

    // The first rows concern the program, the last two a parameter that names a payload. In the
    // last row the path equals data.txt only once "sub/.." is taken out, so a plain comparison of
    // texts would miss the changed payload and start the program.
    const struct Case {
        const char* name;
        QString program;
        QList<DataModel::Payload> payloads;
        QStringList parameters;
    } cases[] = {
        {"not a payload", stray, {Listed("action.sh")}, {}},
        {"a package without payloads", action, {}, {}},
        {"a payload without checksums", action, {unchecked}, {}},
        {"the same file through a link from outside", linkOutside, {Listed("action.sh")}, {}},
        {"the program changed", action, {actionChanged}, {}},
        {"a parameter names a changed payload", action, {Listed("action.sh"), dataChanged}, {"--in", data}},
        {"the same parameter through '..'",
         action,
         {Listed("action.sh"), dataChanged},
         {payloadFolder + "/sub/../data.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const mode_t before = ModeOf(c.program);
        QString output;
        EXPECT_EQ(
            CustomActionLauncher::LaunchExecutable(c.program, c.parameters, {}, output, payloadFolder, c.payloads), 1);
        EXPECT_EQ(output, "Can't validate integrity of files required for custom action execution!");
        EXPECT_EQ(Marker(), QString());
        // A refusal comes before any change to the file, so the mode is the one it had.
        EXPECT_EQ(ModeOf(c.program), before);
        EXPECT_TRUE(LoggedError(integrityFailure));
    }

    // Words and files that are no payloads are not checked.
    QString output;
    // The same program now runs, which shows that the refusals above came from the entries and not
    // from the script. data.txt is listed with its true checksum, while "--quiet" and the path
    // elsewhere match no payload and are passed on as they are.
    EXPECT_EQ(CustomActionLauncher::LaunchExecutable(action, {"--quiet", data, tree.Join("elsewhere")}, {}, output,
                                                     payloadFolder, {Listed("action.sh"), Listed("data.txt")}),
              0);
    EXPECT_EQ(Marker(), QString("ran --quiet %1 %2\n").arg(data, tree.Join("elsewhere")));
}

// What runs is the program that was verified, even when another file takes
// its name between the check and the start.
TEST_F(CustomActionLauncherTest, AProgramSwappedAfterItsCheckIsNotTheOneThatRuns)
{
    const QString program = Script("action.sh", markerLine);
    // The entry has to be made before the swap is set up, so that it holds the checksum of the
    // real program.
    const DataModel::Payload listed = Listed("action.sh");
    const QString impostor = Script("impostor.sh", "echo impostor >> '" + marker.toUtf8() + "'\n");
    const QString pipe = payloadFolder + "/data.bin";
    // The pipe is listed as a payload and named as a parameter, so the launcher must read it to
    // check it. That read triggers the rename, which puts the impostor at the program's name in
    // the middle of the launch. A rename replaces only the name: a file that is already open keeps
    // its content.
    const SwapOnRead swap(pipe, "data", [&] { ::rename(QFile::encodeName(impostor), QFile::encodeName(program)); });

    QString output;
    EXPECT_EQ(CustomActionLauncher::LaunchExecutable(program, {pipe}, {}, output, payloadFolder,
                                                     {listed, ListedAs("data.bin", "data")}),
              0)
        << output.toStdString();
    EXPECT_TRUE(swap.Swapped()) << "the program was changed after its check";
    // The line starts with "ran", which the verified script writes. The impostor would have
    // written its own name.
    EXPECT_EQ(Marker(), "ran " + pipe + "\n");
}

// A script of another user's is rewritten by its owner while root's shell
// runs it: the line the shell reads after the change is the checked one.
TEST_F(CustomActionLauncherTest, AScriptRewrittenWhileItRunsRunsAsChecked)
{
    if (!IsRoot()) {
        GTEST_SKIP() << "needs root to give the script to another user";
    }
    constexpr unsigned owner = 47041;
    // The helper below gives up root, so both folders must let another user through to the pipes
    // and the script.
    MakeWorldUsable(QFile::encodeName(tree.Path()).constData());
    MakeWorldUsable(QFile::encodeName(payloadFolder).constData());
    const QByteArray started = QFile::encodeName(tree.Join("started"));
    const QByteArray proceed = QFile::encodeName(tree.Join("proceed"));
    for (const QByteArray& pipe : {started, proceed}) {
        // Opening a named pipe for reading or writing waits until the other side opens it. This
        // lets the script and the helper take turns without sleeping.
        ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
        ASSERT_EQ(::chown(pipe.constData(), owner, owner), 0);
    }
    // The shell reads a script piece by piece: the last line lies far
    // beyond what it reads before the script waits.
    const QByteArray lastLine = "echo checked >> '" + marker.toUtf8() + "'\n";
    // The script reports on the first pipe, waits on the second, skips a comment of 60 * 1024
    // characters and only then reaches the line that writes "checked".
    const QByteArray program = Script("post-install.sh", "echo > '" + started + "'\nread x < '" + proceed + "'\n" +
                                                             "#" + QByteArray(60 * 1024, 'x') + "\n" + lastLine)
                                   .toUtf8();
    const DataModel::Payload listed = Listed("post-install.sh");
    ASSERT_EQ(::chown(program.constData(), owner, owner), 0);
    QByteArray changedLine = "echo changed >> '" + marker.toUtf8() + "'\n";
    // The new line must cover the old one exactly. Here both words have seven letters, so no
    // padding is added; with a shorter word the spaces would fill the gap, and the newline set
    // next would still end the line.
    changedLine = changedLine.leftJustified(lastLine.size(), ' ');
    changedLine[changedLine.size() - 1] = '\n';
    // The offset is counted back from the end of the file as it was written, so it holds whatever
    // stands before the last line.
    const off_t lastLineAt = off_t(ReadFile(QString::fromUtf8(program)).size() - lastLine.size());

    // The owner waits until the script runs, rewrites its last line, and
    // lets it go on.
    const pid_t helper = ::fork();
    if (helper == 0) {
        // The group is changed first, since a process that has given up root may no longer change
        // it. The child leaves through _exit, so it runs no destructors or exit handlers of the
        // test program.
        if (::setgid(owner) != 0 || ::setuid(owner) != 0) {
            ::_exit(2);
        }
        char byte = 0;
        const int start = ::open(started.constData(), O_RDONLY);
        // Reading a byte here means that the script has run its first command, so the rewriting
        // falls into the time it is running.
        if (start < 0 || ::read(start, &byte, 1) != 1) {
            ::_exit(3);
        }
        const int script = ::open(program.constData(), O_WRONLY);
        // The write goes into the existing file and not to a new one under its name. A shell
        // reading from that same file would meet the changed line.
        const bool rewritten = script >= 0 && ::pwrite(script, changedLine.constData(), size_t(changedLine.size()),
                                                       lastLineAt) == changedLine.size();
        // The script is released even if the rewriting failed, so the launch is not left waiting.
        // The failure is told by the exit code 5 instead.
        const int go = ::open(proceed.constData(), O_WRONLY);
        if (go < 0 || ::write(go, "\n", 1) != 1) {
            ::_exit(4);
        }
        ::_exit(rewritten ? 0 : 5);
    }
    ASSERT_GT(helper, 0);

    QString output;
    const int result =
        CustomActionLauncher::LaunchExecutable(QString::fromUtf8(program), {}, {}, output, payloadFolder, {listed});
    int status = 0;
    ASSERT_EQ(::waitpid(helper, &status, 0), helper);
    // The other exit codes tell which step of the helper failed: 2 for changing the user, 3 for
    // the first pipe and 4 for the second.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the owner rewrote the script while it ran";
    EXPECT_EQ(result, 0) << output.toStdString();
    // The owner's file did end up changed, while the marker says "checked": the shell was reading
    // something other than that file's new content.
    EXPECT_TRUE(ReadFile(QString::fromUtf8(program)).endsWith(changedLine));
    EXPECT_EQ(Marker(), "checked\n");
}

TEST_F(CustomActionLauncherTest, AMissingProgramIsReported)
{
    const QString program = payloadFolder + "/missing.sh";
    QString output;
    // The payload list is empty, which alone would be refused, yet the message speaks of the
    // missing file. Existence is therefore tested before integrity.
    EXPECT_EQ(CustomActionLauncher::LaunchExecutable(program, {}, {}, output, payloadFolder, {}), 1);
    EXPECT_EQ(output, "The file " + program + " does not exist!");
    EXPECT_TRUE(LoggedError(QString("Custom action failed to launch: the file '%1' does not exist!").arg(program)));
}

TEST_F(CustomActionLauncherTest, AProgramThatOutlivesTheWaitIsKilledAndFails)
{
    const QString pidFile = tree.Join("pid");
    // exec replaces the shell by sleep under the same process id, so the number written to the
    // file is that of the process that has to be killed.
    const QString program = Script("action.sh", "echo $$ > '" + pidFile.toUtf8() + "'\nexec sleep 60\n", 0644);
    ExecutableCustomAction action("slow.id", program, {}, {}, false, payloadFolder, {Listed("action.sh")});
    // The limit is far below the length of the sleep, so the wait runs out while the program is
    // still running.
    action.SetWaitLimit(500);
    EXPECT_EQ(action.Execute(), 1);
    const pid_t pid = ReadFile(pidFile).trimmed().toInt();
    ASSERT_GT(pid, 0);
    // Signal 0 is not delivered and only asks whether the process exists. A killed child that
    // nobody has waited for still exists, so this also requires that it was reaped.
    EXPECT_NE(::kill(pid, 0), 0) << "the program was left running";
    // The file had no execute permission, so its mode has to be restored on this way out too.
    EXPECT_EQ(ModeOf(program), mode_t(0644));
}

// Adds a fresh copy of the test library to the payload folder for each test, so that a test may
// overwrite or replace it without touching the built one.
class LibraryActionTest : public CustomActionLauncherTest {
protected:
    void SetUp() override
    {
        CustomActionLauncherTest::SetUp();
        ASSERT_TRUE(QFile::copy(CUSTOM_ACTION_TEST_LIBRARY, library));
        // The functions get only one text as input, so they learn the place of the marker from the
        // environment.
        environment.Set("CUSTOM_ACTION_LIBRARY_MARKER", QFile::encodeName(marker));
        // The functions run in the back end's helper mode, not in this program.
        LibraryActionHelper::SetProgram(STOWKEEPER_PROGRAM);
    }
    void TearDown() override
    {
        // The helper program is set for the whole class and not for one object, so it is cleared
        // for the tests that follow.
        LibraryActionHelper::SetProgram(QString());
        CustomActionLauncherTest::TearDown();
    }

    EnvironmentGuard environment;

    const QString library = payloadFolder + "/libactions.so";
};

TEST_F(LibraryActionTest, TheFunctionGetsTheParametersAsOneTextAndItsResultIsTheActions)
{
    const QList<DataModel::Payload> payloads{Listed("libactions.so")};
    // Unlike a program, a function gets one text in which the parameters are joined with spaces,
    // so "a b" and "c" can no longer be told apart from three words. No parameters give an empty
    // text, seen as "[]".
    EXPECT_EQ(CustomActionLauncher::LaunchDynamicLibrary(library, "RecordText", {"a b", "c"}, payloadFolder, payloads),
              0);
    EXPECT_EQ(CustomActionLauncher::LaunchDynamicLibrary(library, "RecordText", {}, payloadFolder, payloads), 0);
    EXPECT_EQ(Marker(), "[a b c]\n[]\n");
    EXPECT_TRUE(Logged().contains("<CustomActionLauncher> The function 'RecordText' returned value 0"));

    for (const bool ignore : {false, true}) {
        SCOPED_TRACE(ignore);
        DynamicCustomAction action("lib.id", library, "ReturnSeven", {}, ignore, payloadFolder, payloads);
        // The value 7 returned by the function comes through unchanged, whereas each failing exit
        // code of a program becomes 1. Ignoring failures turns it into 0.
        EXPECT_EQ(action.Execute(), ignore ? 0 : 7);
        EXPECT_TRUE(Logged().contains("<DynamicCustomAction> The Custom Action 'lib.id' completed incorrectly"));
    }
}

// The library loaded is the one verified: another file put at its name after
// the check is never loaded, and a write into the file itself after the
// check (which a private copy of the open file would carry) is refused.
TEST_F(LibraryActionTest, ALibraryChangedAfterItsCheckIsNeverLoaded)
{
    // A rename leaves the verified file intact under the launcher's open handle, so the call
    // succeeds and the function writes its line. A write into the file changes the verified
    // content itself, so the launcher has to refuse and the marker stays empty.
    const struct Case {
        const char* name;
        bool inPlace;
        int result;
        QString marker;
    } cases[] = {
        {"another file at its name", false, 0, "[%1]\n"},
        {"its content overwritten", true, 1, ""},
    };
    const QList<DataModel::Payload> payloads{Listed("libactions.so"), ListedAs("data.bin", "data")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(marker);
        // The previous row left a damaged library, and the checksum in the payload list is that of
        // the original. The old file is removed first because QFile::copy does not overwrite.
        QFile::remove(library);
        ASSERT_TRUE(QFile::copy(CUSTOM_ACTION_TEST_LIBRARY, library));
        const QString pipe = payloadFolder + "/data.bin";
        QFile::remove(pipe);
        const SwapOnRead swap(pipe, "data", [&] {
            if (c.inPlace) {
                QFile file(library);
                if (file.open(QIODevice::ReadWrite)) {
                    // Opening with ReadWrite does not truncate, so this replaces the start of the
                    // same file while its name stays as it was.
                    file.write(QByteArray(4096, 'x'));
                }
            } else {
                // The replacement is made in the same tree as the library, because a rename cannot
                // cross file systems.
                const QString other = tree.WriteFile("other.so", "not the library");
                ::rename(QFile::encodeName(other), QFile::encodeName(library));
            }
        });
        EXPECT_EQ(CustomActionLauncher::LaunchDynamicLibrary(library, "RecordText", {pipe}, payloadFolder, payloads),
                  c.result);
        EXPECT_TRUE(swap.Swapped());
        // A text without a place marker is compared directly, since calling arg() on it would only
        // draw a warning from Qt.
        EXPECT_EQ(Marker(), c.marker.contains("%1") ? c.marker.arg(pipe) : c.marker);
    }
}

// A function that ends its process ends the helper the back end started for
// it: the action fails and the calling process goes on.
TEST_F(LibraryActionTest, AFunctionThatEndsItsProcessFailsTheAction)
{
    const QList<DataModel::Payload> payloads{Listed("libactions.so")};
    // One function ends its process in an orderly way and the other crashes. Both give the result
    // 1, because in neither case did the function return a value.
    for (const char* function : {"EndTheProcess", "Crash"}) {
        SCOPED_TRACE(function);
        EXPECT_EQ(CustomActionLauncher::LaunchDynamicLibrary(library, function, {"x"}, payloadFolder, payloads), 1);
        EXPECT_TRUE(LoggedError(QString("Custom action failed: the function '%1' of the library '%2' did not return: ")
                                    .arg(function, library)));
    }
    // An exit code of 0 would look like success, but a function that never returned has no result,
    // so it counts as a failure.
    EXPECT_TRUE(LoggedError("it ended with code 0"));
    // Reaching this call shows that the test's own process survived, and its success shows that a
    // later function is not affected by the earlier ends.
    EXPECT_EQ(CustomActionLauncher::LaunchDynamicLibrary(library, "RecordText", {"after"}, payloadFolder, payloads), 0);
    EXPECT_EQ(Marker(), "[after]\n");
}

TEST_F(LibraryActionTest, FailuresToCallTheFunctionAreResultOne)
{
    const QString text = tree.WriteFile("payload/notes.txt", "not a library");
    // Its name is that of a library and its checksum will match, so it passes the earlier checks
    // and fails only when it is loaded. notes.txt is turned away sooner as no library.
    const QString fake = tree.WriteFile("payload/libfake.so", "not a library either");
    const DataModel::Payload otherLibrary = ListedAs("libactions.so", "another library");
    // Each row passes the checks that come before the one it is about, so its message names the
    // exact reason. For example, "no such function" uses the real library with its true checksum
    // and fails only at the lookup of the name.
    const struct Case {
        const char* name;
        QString file;
        QString function;
        QList<DataModel::Payload> payloads;
        QString message;
    } cases[] = {
        {"missing",
         payloadFolder + "/libnone.so",
         "RecordText",
         {Listed("libactions.so")},
         QString("Custom action failed to launch: the file '%1' does not exist").arg(payloadFolder + "/libnone.so")},
        {"no library",
         text,
         "RecordText",
         {Listed("notes.txt")},
         QString("Custom action failed to launch: the file '%1' is not a library").arg(text)},
        {"changed since the manifest", library, "RecordText", {otherLibrary}, integrityFailure},
        {"not a payload", library, "RecordText", {Listed("notes.txt")}, integrityFailure},
        {"cannot be loaded",
         fake,
         "RecordText",
         {Listed("libfake.so")},
         QString("Custom action failed to launch: the library '%1' has not been loaded").arg(fake)},
        {"no such function",
         library,
         "Missing",
         {Listed("libactions.so")},
         "Custom action failed to launch: the function 'Missing' has not been found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CustomActionLauncher::LaunchDynamicLibrary(c.file, c.function, {"x"}, payloadFolder, c.payloads), 1);
        EXPECT_TRUE(LoggedError(c.message)) << c.message.toStdString();
    }
    // The marker is checked once after all rows, as no row may have reached a function.
    EXPECT_EQ(Marker(), QString());
}

} // namespace
