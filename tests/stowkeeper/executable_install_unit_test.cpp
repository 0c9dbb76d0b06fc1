// The executable install unit: a package's own program, run in the payload
// folder and judged by its exit code, after its integrity is checked.
#include "stowkeeper/installunits/executable_install_unit.h"

#include "core/core_exception.h"
#include "core/io/io_exception.h"
#include "tests/stowkeeper/unit_test_support.h"
#include "tests/support/log_test_support.h"
#include "tests/support/swap_on_read.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using InstallUnits::ExecutableInstallUnit;

namespace {

// A code may stand in both lists, and an empty list adds nothing, which leaves that kind at its
// default.
DataModel::ExitCodes Codes(const QList<int>& success, const QList<int>& reboot)
{
    DataModel::ExitCodes codes;
    for (int code : success) {
        codes.PushBackSuccessExitCode(code);
    }
    for (int code : reboot) {
        codes.PushBackRebootRequiredExitCode(code);
    }
    return codes;
}

// Scripts report through a marker file outside the payload folder, so a test can tell whether a
// program ran and with which arguments.
class ExecutableUnitTest : public MainLogTest {
protected:
    QString Script(const QString& name, const QByteArray& body, mode_t mode = 0755) const
    {
        return WriteScript(tree, "payload/" + name, body, mode);
    }

    // Call this once the file exists and before a test tampers with it: the entry describes the
    // content found at that moment.
    DataModel::Payload Listed(const QString& name) const { return ListedPayload(payloadFolder, name); }

    // What a script wrote to the marker file; empty when it never ran.
    QString Marker() const { return IsPresent(marker) ? QString::fromUtf8(ReadFile(marker)) : QString(); }

    // Members are initialised in the order they are declared, and each of the next three builds on
    // an earlier one. Moving tree or marker down would have them read before they exist.
    TempTree tree;
    const QString payloadFolder = tree.MakeDir("payload");
    const QString marker = tree.Join("marker");
    // Appends rather than overwrites, so a second run would show as a second line. Without
    // arguments "$*" is empty and the line is "ran " with its trailing space.
    const QByteArray markerLine = "echo \"ran $*\" >> '" + marker.toUtf8() + "'\n";
};

TEST_F(ExecutableUnitTest, TheExitCodeDecidesTheOutcome)
{
    // The script exits with its first argument, so one file serves all rows. It writes to both
    // streams, and the expected output holds both: for code 5, "out 5" and then "err".
    const QString program = Script("setup.sh", "echo \"out $*\"\necho err >&2\nexit \"$1\"\n");
    enum Outcome { Success, RebootRequired, Unsuccessful };
    const struct Case {
        const char* name;
        // An empty success list means that 0 succeeds; a filled one replaces that rule, so {2}
        // makes 0 a failure. A code in both lists, such as 5, counts as a reboot.
        QList<int> success;
        QList<int> reboot;
        int exitCode;
        Outcome outcome;
    } cases[] = {
        {"no lists: 0 succeeds", {}, {}, 0, Success},
        {"no lists: 1 fails", {}, {}, 1, Unsuccessful},
        {"listed success", {0, 5}, {5}, 0, Success},
        {"reboot wins over success", {0, 5}, {5}, 5, RebootRequired},
        {"a success list without 0", {2}, {}, 0, Unsuccessful},
        {"a listed code other than 0", {2}, {}, 2, Success},
        {"reboot without a success list", {}, {3}, 3, RebootRequired},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString code = QString::number(c.exitCode);
        const QString output = QString("out %1\nerr\n").arg(code);
        ExecutableInstallUnit unit(payloadFolder, program, {Listed("setup.sh")}, {code}, Codes(c.success, c.reboot));
        try {
            unit.Install({});
            // Reached only when Install returns normally, so a row that should have thrown fails
            // here.
            EXPECT_EQ(c.outcome, Success);
            EXPECT_TRUE(Logged().contains(
                QString("Executable file %1 completed with exit code %2, output: \n%3").arg(program, code, output)));
        } catch (const Core::RebootRequiredException& e) {
            // Handlers are tried in order, so this one must stay ahead of the Core::CoreException
            // handler for a reboot not to be judged as a plain failure.
            EXPECT_EQ(c.outcome, RebootRequired);
            EXPECT_EQ(e.GetReason(),
                      QString("Execution of file %1 completed with reboot required exit code %2, output: \n%3")
                          .arg(program, code, output));
        } catch (const Core::CoreException& e) {
            EXPECT_EQ(c.outcome, Unsuccessful);
            EXPECT_EQ(e.GetReason(),
                      QString("Execution of file %1 completed with unsuccessful exit code %2, output: \n%3")
                          .arg(program, code, output));
        }
    }
}

TEST_F(ExecutableUnitTest, RunsInThePayloadFolderWithEachArgumentOnItsOwn)
{
    // The quoted "$@" gives each argument a line of its own. "a b" must not be split, the empty
    // argument must not vanish, and "$HOME" must arrive unexpanded, as it would not if a shell
    // read the command line.
    const QString program =
        Script("setup.sh", "pwd > '" + marker.toUtf8() + "'\nfor a in \"$@\"; do echo \"[$a]\" >> '" + marker.toUtf8() +
                               "'; done\n");
    ExecutableInstallUnit unit(payloadFolder, program, {Listed("setup.sh")}, {"a b", "[x]", "", "$HOME"}, {});
    ASSERT_TRUE(Succeeds([&] { unit.Repair({}); }));
    // The canonical path is expected because the temporary folder may itself be reached through a
    // link, which pwd can show resolved.
    EXPECT_EQ(Marker(), QDir(payloadFolder).canonicalPath() + "\n[a b]\n[[x]]\n[]\n[$HOME]\n");
}

// What runs is the program that was verified, even when another file takes
// its name between the check and the start.
TEST_F(ExecutableUnitTest, AProgramSwappedAfterItsCheckIsNotTheOneThatRuns)
{
    const QString program = Script("setup.sh", markerLine);
    const DataModel::Payload listed = Listed("setup.sh");
    const QString impostor = Script("impostor.sh", "echo impostor >> '" + marker.toUtf8() + "'\n");
    // This payload is also the program's argument, so the unit has to read it while checking. That
    // read is the moment at which the swap takes place.
    const QString pipe = payloadFolder + "/data.bin";
    // The checksum is taken from an ordinary file with the same bytes, since reading the pipe here
    // would use up the read that the swap waits for.
    const QString dataTwin = tree.WriteFile("twin/data.bin", "data");
    DataModel::Payload data;
    data.SetFileName("data.bin");
    data.PushBackCheckSum(Sha256Of(dataTwin));
    // rename() moves the impostor onto the program's name in one step. The verified file loses its
    // name but stays readable through a descriptor that is already open.
    const SwapOnRead swap(pipe, "data", [&] { ::rename(QFile::encodeName(impostor), QFile::encodeName(program)); });

    ExecutableInstallUnit unit(payloadFolder, program, {listed, data}, {pipe}, {});
    EXPECT_TRUE(Succeeds([&] { unit.Repair({}); }));
    // Without this check the test would also pass if the swap had never happened, and so prove
    // nothing.
    EXPECT_TRUE(swap.Swapped()) << "the program was changed after its check";
    EXPECT_EQ(Marker(), "ran " + pipe + "\n");
}

TEST_F(ExecutableUnitTest, AMissingProgramIsReportedWithItsPath)
{
    const QString program = payloadFolder + "/missing.sh";
    // The payload list is empty, yet the missing file is what gets reported: existence is settled
    // before the question whether the program is a listed payload.
    ExecutableInstallUnit unit(payloadFolder, program, {}, {}, {});
    try {
        unit.Uninstall({});
        FAIL() << "no exception";
    } catch (const Core::IO::FileNotFoundException& e) {
        EXPECT_EQ(e.GetReason(), "Executable file doesn't exist, it is required for "
                                 "installation/reinstallation/uninstallation process.");
        EXPECT_EQ(e.GetFile(), program);
    }
}

TEST_F(ExecutableUnitTest, AProgramWithoutExecutePermissionRunsAndKeepsItsMode)
{
    // Both endings are tried because the mode must be put back after a failed run as well as after
    // a successful one.
    for (const int exitCode : {0, 1}) {
        SCOPED_TRACE(exitCode);
        // The marker is appended to, so the first round's line would otherwise still be there in
        // the second.
        QFile::remove(marker);
        const QString program = Script("setup.sh", markerLine + "exit " + QByteArray::number(exitCode) + "\n", 0640);
        ExecutableInstallUnit unit(payloadFolder, program, {Listed("setup.sh")}, {}, {});
        if (exitCode == 0) {
            EXPECT_TRUE(Succeeds([&] { unit.Install({}); }));
        } else {
            EXPECT_THROW(unit.Install({}), Core::CoreException);
        }
        EXPECT_EQ(Marker(), "ran \n");
        EXPECT_EQ(ModeOf(program), mode_t(0640));
        EXPECT_TRUE(Logged().contains(QString("<ProcessExecutable> The file '%1' is not executable, attempt to set "
                                              "the required permissions")
                                          .arg(program)));
    }
}

TEST_F(ExecutableUnitTest, AProgramThatIsNoListedPayloadOrFailsItsChecksumNeverRuns)
{
    const QString setup = Script("setup.sh", markerLine);
    // The programs that must be refused for themselves start without execute permission, so
    // granting it before the check has passed would show in the mode compared below.
    const QString stray = Script("stray.sh", markerLine, 0644);
    const QString nested = Script("sub/tool.sh", markerLine, 0644);
    const QString tampered = Script("tampered.sh", markerLine, 0644);
    // The entries must be made before the next line rewrites tampered.sh; made afterwards, they
    // would describe the changed content and the checksum would fit.
    const QList<DataModel::Payload> payloads{Listed("setup.sh"), Listed("tampered.sh")};
    tree.WriteFile("payload/tampered.sh", "#!/bin/sh\n" + markerLine + "echo changed after the manifest\n");
    // The link lies outside the payload folder but leads to a file inside it. The target decides,
    // so it is refused instead of being run as an outside program.
    const QString linkOutside = tree.Join("outside-link.sh");
    ASSERT_TRUE(QFile::link(stray, linkOutside));

    const QString notListed = "Failed to validate integrity of executable file %1, it is not a payload of the package.";
    const QString badChecksum =
        "Failed to validate integrity of executable file %1, checksum is incorrect or file is missing.";
    const struct Case {
        const char* name;
        QString program;
        QList<DataModel::Payload> payloads;
        QStringList parameters;
        // The placeholder is filled with the row's program. For the changed argument that is
        // setup.sh, although the payload that fails its checksum is tampered.sh.
        QString reason;
    } cases[] = {
        {"not listed", stray, payloads, {}, notListed},
        {"not listed, no payloads at all", stray, {}, {}, notListed},
        {"not listed, in a sub-folder", nested, payloads, {}, notListed},
        {"reached through a link from outside", linkOutside, payloads, {}, notListed},
        {"listed, changed since", tampered, payloads, {}, badChecksum},
        {"an argument naming a changed payload", setup, payloads, {tampered}, badChecksum},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const mode_t before = ModeOf(c.program);
        ExecutableInstallUnit unit(payloadFolder, c.program, c.payloads, c.parameters, {});
        try {
            unit.Install({});
            ADD_FAILURE() << "no exception";
        } catch (const Core::DataIntegrityViolationException& e) {
            EXPECT_EQ(e.GetReason(), c.reason.arg(c.program));
        }
        EXPECT_EQ(Marker(), QString());
        EXPECT_EQ(ModeOf(c.program), before);
    }
}

TEST_F(ExecutableUnitTest, AProgramOutsideThePayloadFolderRunsUnchecked)
{
    // Neither /bin/sh nor this script lies in the payload folder, so neither needs to be listed.
    // The shell takes the script's path as "$0", which leaves only "x" for the marker.
    const QString script = tree.WriteFile("tools/helper.sh", markerLine);
    Script("setup.sh", "exit 0\n");
    ExecutableInstallUnit unit(payloadFolder, "/bin/sh", {Listed("setup.sh")}, {script, "x"}, {});
    EXPECT_TRUE(Succeeds([&] { unit.Install({}); }));
    EXPECT_EQ(Marker(), "ran x\n");
}

TEST_F(ExecutableUnitTest, AProgramThatRunsTooLongIsEndedAndFails)
{
    // The exec makes sleep take over the shell's process, so the number written by "$$" is that of
    // the process which has to be ended.
    const QString pidFile = tree.Join("pid");
    // The program would run for an hour: only the wait limit can end it
    // within the test runner's limit.
    const QString program = Script("setup.sh", "echo $$ > '" + pidFile.toUtf8() + "'\nexec sleep 3600\n");
    ExecutableInstallUnit unit(payloadFolder, program, {Listed("setup.sh")}, {}, {});
    unit.SetWaitLimit(500);
    try {
        unit.Install({});
        FAIL() << "no exception";
    } catch (const Core::RebootRequiredException&) {
        FAIL() << "not a reboot";
    } catch (const Core::CoreException& e) {
        EXPECT_TRUE(e.GetReason().startsWith(QString("Execution of file %1 failed with exit code ").arg(program)))
            << e.GetReason().toStdString();
    }
    const pid_t pid = ReadFile(pidFile).trimmed().toInt();
    // An unreadable number becomes 0, and kill() with 0 would address the test's own process
    // group.
    ASSERT_GT(pid, 0);
    // Signal 0 delivers nothing and only asks whether the process exists. An ended child that
    // nobody has waited for still exists, so this also needs the unit to have collected it.
    EXPECT_NE(::kill(pid, 0), 0) << "the program was left running";
}

TEST_F(ExecutableUnitTest, AProgramThatCannotStartFails)
{
    // The literal is split because "E" is a hex digit and would be drawn into the escape. The
    // length is 1 + 14 = 15 bytes. The file is listed and made executable, so what fails is the
    // start itself.
    tree.WriteFile("payload/broken", QByteArray("\x7f"
                                                "ELF not really",
                                                15));
    ::chmod(QFile::encodeName(payloadFolder + "/broken").constData(), 0755);
    const QString program = payloadFolder + "/broken";
    ExecutableInstallUnit unit(payloadFolder, program, {Listed("broken")}, {}, {});
    try {
        unit.Install({});
        FAIL() << "no exception";
    } catch (const Core::CoreException& e) {
        EXPECT_TRUE(e.GetReason().startsWith(QString("Execution of file %1 failed with exit code ").arg(program)))
            << e.GetReason().toStdString();
    }
}

TEST_F(ExecutableUnitTest, TheSettersChooseWhatTheNextOperationRuns)
{
    const QString install = Script("install.sh", markerLine + "exit 1\n");
    const QString remove = Script("remove.sh", markerLine + "exit 7\n");
    // The payload list is not changed later, so it has to name both scripts from the start.
    ExecutableInstallUnit unit(payloadFolder, install, {Listed("install.sh"), Listed("remove.sh")}, {"--install"}, {});
    unit.SetExecutablePath(remove);
    unit.SetExecutableParameters({"--remove", "now"});
    // remove.sh exits with 7, which counts as success only through this list; the constructor's
    // empty codes would make it a failure.
    unit.SetExecutableExitCodes(Codes({7}, {}));
    EXPECT_TRUE(Succeeds([&] { unit.Uninstall({}); }));
    EXPECT_EQ(Marker(), "ran --remove now\n");
}

} // namespace
