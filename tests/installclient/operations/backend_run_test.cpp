// Starting the back end for an operation: what the child is given, how its
// end becomes the operation's one result, and the checks that keep a wrong
// or replaceable program from being started.
#include "core/version.h"
#include "installclient/operations/executable_trust.h"
#include "installclient/proxy.h"
#include "tests/installclient/operations/fake_backend_operation.h"
#include "tests/installclient/operations/proxy_recording_download_manager.h"
#include "tests/support/privileges.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;

namespace {

// %1 is filled with the program's path. The text holds a line break, so one logged error covers
// two log lines, and a search for it has to run over the lines joined with '\n'.
constexpr const char* kCorrupted = "Stowkeeper is missing or corrupted.\nFailed to validate integrity of stowkeeper "
                                   "executable file %1, checksum is incorrect or file is missing.";

// Adds nothing to the fixture. It gives these tests a suite name of their own and is the base of
// the refusal tests below.
class BackendRunTest : public FakeBackendTest {};

// The expected list also pins the order of the arguments. The two properties are appended with
// NEED_VS2019_INTEGRATION first, yet InstallerCacheRootPath must come out first, so the order of
// the calls does not decide the order on the command line.
TEST_F(BackendRunTest, AnInstallWithEverySettingReachesTheChildAsBuiltWithTheProxyInBothVariables)
{
    std::unique_ptr<FakeBackendOperation> operation = NewOperation();
    Core::CommandLine::StowkeeperCommandLineBuilder& builder = operation->builder;
    builder.SetComponentManifest("/p/component.json");
    builder.SetDownloadCache("/cache/download");
    builder.SetIgnoreErrors();
    // A value that starts with a dash could be read as an option of its own, so it is expected
    // joined to its name as "--install-dir=-x". The other values stay separate arguments.
    builder.SetInstallDir("-x", "dir.id");
    builder.SetInstallerCache("/cache/installer/pkg,v=1.0.0.0-0");
    builder.SetInstallerId("installer.id");
    builder.SetInstance("second");
    builder.SetPackage("pkg", Core::Version("1.0"));
    builder.SetProduct("prod", Core::Version("2.1"), "en");
    builder.SetSession("zolva.sessionmanifest.1");
    builder.AppendProperty("NEED_VS2019_INTEGRATION", "1");
    builder.AppendProperty("InstallerCacheRootPath", "/cache/installer");
    ProxyRecordingDownloadManager downloads;
    InstallClient::Proxy proxy(&downloads);
    // The scheme is in capitals and the credentials hold the URL's own delimiters. The child must
    // see "https", with '@' as %40 and ':' as %3A: u@x becomes u%40x and p:w becomes p%3Aw. Left
    // unescaped, they would blur where the user, the password and the host begin.
    proxy.SetProxy("HTTPS://h", 8080, "u@x", "p:w");
    // Read after SetProxy, since the environment has to carry the settings made there.
    operation->environment = proxy.GetEnvironment();
    QSignalSpy finished(operation.get(), &InstallClient::Operations::IOperation::Finished);
    const qsizetype mark = Mark();

    ExecuteToEnd(*operation, finished);

    EXPECT_EQ(Statuses(finished), QList<Status>{Status::Success});
    const QList<FakeBackendRun> runs = files.Runs();
    // An ASSERT, because runs[0] below must not be read from an empty list.
    ASSERT_EQ(runs.size(), 1);
    // The builder is given no log folder here, yet --log-dir is expected: its value is the folder
    // that holds the log file.
    const QString logFolder = QFileInfo(logPath).absolutePath();
    EXPECT_EQ(runs[0].arguments,
              QStringList({"--action", "install", "--component-manifest", "/p/component.json", "--download-cache",
                           "/cache/download", "--ignore-errors", "--install-dir=-x", "--install-dir-id", "dir.id",
                           "--installer-cache", "/cache/installer/pkg,v=1.0.0.0-0", "--installer-id",
                           "installer.id", "--instance", "second", "--log-dir", logFolder, "--package-id", "pkg",
                           "--package-ver", Core::Version("1.0").ToString(), "--product-id", "prod",
                           "--product-lang", "en", "--product-ver", Core::Version("2.1").ToString(), "--session",
                           "zolva.sessionmanifest.1", "--property", "InstallerCacheRootPath=/cache/installer",
                           "--property", "NEED_VS2019_INTEGRATION=1"}));
    EXPECT_EQ(runs[0].httpProxy, std::optional<QString>("https://u%40x:p%3Aw@h:8080"));
    EXPECT_EQ(runs[0].httpsProxy, std::optional<QString>("https://u%40x:p%3Aw@h:8080"));
    // Both sides are made canonical, so a symbolic link in the path does not count as a
    // difference.
    EXPECT_EQ(QDir(runs[0].workingFolder).canonicalPath(), QDir::current().canonicalPath());
    const QString lines = LinesSince(mark).join('\n');
    EXPECT_TRUE(lines.contains(QString("<FakeBackendOperation> FakeBackendOperation '7', launched '%1' with "
                                       "parameters '--action install")
                                   .arg(program)))
        << lines.toStdString();
    // The credentials are looked for both raw and percent-encoded, because the launch line is
    // logged with its parameters and either form would disclose them.
    for (const char* secret : {"u@x", "p:w", "u%40x", "p%3Aw"}) {
        EXPECT_FALSE(lines.contains(secret)) << secret;
    }
}

// One way for the child to end. control is the script for the fake back end, one instruction per
// line, and expected is the status the operation must report for it.
struct EndCase {
    const char* name;
    const char* control;
    Status expected;
};

class BackendEndTest : public FakeBackendTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(BackendEndTest, OnlyANormalExitWithZeroSucceedsAndTheOperationFinishesOnce)
{
    // Set before the operation runs, so that the child finds its instructions when it starts.
    ASSERT_TRUE(files.SetControl(GetParam().control));
    std::unique_ptr<FakeBackendOperation> operation = NewOperation();
    QSignalSpy finished(operation.get(), &InstallClient::Operations::IOperation::Finished);

    ExecuteToEnd(*operation, finished);

    EXPECT_EQ(Statuses(finished), QList<Status>{GetParam().expected});
    EXPECT_EQ(files.Runs().size(), 1);
}

// The last case prints the words "exit 0" and then dies from signal 9. It must still fail, which
// shows that the result comes from how the process ended and not from what it wrote.
INSTANTIATE_TEST_SUITE_P(Ends, BackendEndTest,
                         ::testing::Values(EndCase{"Exit0", "exit 0", Status::Success},
                                           EndCase{"Exit1", "exit 1", Status::Fail},
                                           EndCase{"Exit3", "exit 3", Status::Fail},
                                           EndCase{"Exit255", "exit 255", Status::Fail},
                                           EndCase{"Killed", "signal 9", Status::Fail},
                                           EndCase{"KilledAfterSayingExit0", "print exit 0\nsignal 9", Status::Fail}),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST_F(BackendRunTest, WhatTheChildWritesIsKeptAsItsOutput)
{
    // The pause between the two prints lets the output arrive in more than one piece, and the exit
    // code 2 shows that the output is kept for a failed run too.
    ASSERT_TRUE(files.SetControl("print first line\nsleep 20\nprint second line\nexit 2"));
    std::unique_ptr<FakeBackendOperation> operation = NewOperation();
    QSignalSpy finished(operation.get(), &InstallClient::Operations::IOperation::Finished);

    ExecuteToEnd(*operation, finished);

    EXPECT_EQ(Statuses(finished), QList<Status>{Status::Fail});
    EXPECT_EQ(operation->GetOutput(), "first line\nsecond line\n");
    // One end is recorded, a normal exit with code 2, so the failure comes from the code and not
    // from a crash.
    EXPECT_EQ(operation->ends, (QList<QPair<int, QProcess::ExitStatus>>{{2, QProcess::NormalExit}}));
}

TEST_F(BackendRunTest, AChildThatCannotStartAfterTheChecksFinishesOnceWithFailAndTheReason)
{
    // Executable, listed with its checksum, and still impossible to start:
    // the system has no interpreter for it.
    const QString script = folder.Path() + "/bin/stowkeeper";
    QFile::remove(script);
    WriteFileAt(script, "#!/nonexistent/interpreter\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                      QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    // Taken once the script is in place, so that the checksum matches. Otherwise the run would be
    // refused by the check and the failing start would not be reached.
    checksums = {Sha256OfFile(script)};
    std::unique_ptr<FakeBackendOperation> operation = NewOperation();
    QSignalSpy finished(operation.get(), &InstallClient::Operations::IOperation::Finished);
    const qsizetype mark = Mark();

    ExecuteToEnd(*operation, finished);

    EXPECT_EQ(Statuses(finished), QList<Status>{Status::Fail});
    const QStringList errors = LevelSince(mark, "ERROR");
    EXPECT_EQ(errors.filter("<FakeBackendOperation> The back end could not be started: ").size(), 1)
        << errors.join('\n').toStdString();
}

// The operation is built while the doomed folder is current, and the test relies on it keeping
// that folder as the child's working folder even after the current folder changes back.
TEST_F(BackendRunTest, AWorkingFolderThatVanishedBeforeTheStartFailsTheStart)
{
    const QString previous = QDir::currentPath();
    const QString gone = folder.MakeDir("gone");
    ASSERT_TRUE(QDir::setCurrent(gone));
    std::unique_ptr<FakeBackendOperation> operation = NewOperation();
    // The current folder belongs to the whole process, so it is put back before anything is
    // asserted. Later tests would otherwise run in a folder that no longer exists.
    const bool restored = QDir::setCurrent(previous);
    ASSERT_TRUE(restored);
    ASSERT_TRUE(QDir().rmdir(gone));
    QSignalSpy finished(operation.get(), &InstallClient::Operations::IOperation::Finished);
    const qsizetype mark = Mark();

    ExecuteToEnd(*operation, finished);

    EXPECT_EQ(Statuses(finished), QList<Status>{Status::Fail});
    EXPECT_FALSE(files.HasRecord());
    EXPECT_EQ(LevelSince(mark, "ERROR").filter("<FakeBackendOperation> The back end could not be started: ").size(), 1);
}

// Two separate guards are covered: one against executing again, which SetExecutionStatus(false)
// lifts, and one against starting the child again, which stays in force.
TEST_F(BackendRunTest, ExecutingTwiceStartsOneChildAndAFinishedRunIsNeverStartedAgain)
{
    std::unique_ptr<FakeBackendOperation> operation = NewOperation();
    QSignalSpy finished(operation.get(), &InstallClient::Operations::IOperation::Finished);
    const qsizetype mark = Mark();

    operation->Execute();
    operation->Execute();
    ExecuteToEnd(*operation, finished); // a third call, waited for

    // Three calls give two warnings, as the first call is the one that runs.
    EXPECT_EQ(LevelSince(mark, "WARNING").filter("Operation is already executed.").size(), 2);
    EXPECT_EQ(Statuses(finished), QList<Status>{Status::Success});

    // Cleared for a resume: the run is looked at again, but its child has
    // already run.
    const qsizetype resumed = Mark();
    operation->SetExecutionStatus(false);
    operation->Execute();
    Drain(*operation);

    EXPECT_EQ(LevelSince(resumed, "WARNING"), QStringList{"Operation is already started. Skip this run."});
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(files.Runs().size(), 1);
}

// Declared ahead because RefusalCase points to members of this class, while the class needs
// RefusalCase as its parameter type.
class BackendRefusalTest;

// GoogleTest finds this by the argument's type and shows the case's name where it would otherwise
// dump the struct's bytes.
void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.name;
}

// spoil is the step that breaks one condition for the start. The test calls it before the
// operation is built.
struct RefusalCase {
    const char* name;
    void (BackendRefusalTest::*spoil)();
    bool corruptedLine; // the "missing or corrupted" error is logged
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

// The steps are public so that the table below can take their addresses, and return void because
// ASSERT and GTEST_SKIP leave a function with a plain return.
class BackendRefusalTest : public BackendRunTest, public ::testing::WithParamInterface<RefusalCase> {
public:
    void AppendToProgram()
    {
        // One more byte changes the file's checksum, while the list still holds the earlier one.
        QFile file(program);
        ASSERT_TRUE(file.open(QIODevice::Append));
        ASSERT_EQ(file.write("x"), 1);
    }
    void ListNoChecksum() { checksums.clear(); }
    void ListAWrongChecksum()
    {
        DataModel::CheckSum wrong;
        // 64 hex digits, the length of a SHA-256 value, so the entry is well formed and fails on
        // its value alone.
        wrong.SetValue(QString(64, 'a'));
        checksums = {wrong};
    }
    void RemoveProgram() { ASSERT_TRUE(QFile::remove(program)); }
    void MakeFolderGroupWritable()
    {
        if (!IsRoot()) {
            GTEST_SKIP() << "the ownership checks apply to a process running as root";
        }
        const QString bin = QFileInfo(program).absolutePath();
        // Adds a single bit to the folder's permissions and leaves the program and its checksum
        // alone, so the refusal can only come from the folder.
        QFile::setPermissions(bin, QFile::permissions(bin) | QFile::WriteGroup);
    }
};

TEST_P(BackendRefusalTest, NothingStartsAndTheOperationFailsAtOnce)
{
    (this->*GetParam().spoil)();
    // GTEST_SKIP returned only from the step that called it, so the test body has to stop here by
    // itself.
    if (IsSkipped()) {
        return;
    }
    std::unique_ptr<FakeBackendOperation> operation = NewOperation();
    QSignalSpy finished(operation.get(), &InstallClient::Operations::IOperation::Finished);
    const qsizetype mark = Mark();

    operation->Execute();

    // Checked before Drain: a refusal is reported during the call itself, so the spy has to be
    // connected before Execute.
    EXPECT_EQ(Statuses(finished), QList<Status>{Status::Fail}) << "Finished is emitted inside Execute";
    Drain(*operation);
    EXPECT_EQ(finished.size(), 1);
    EXPECT_FALSE(files.HasRecord());
    // The error's second line is a line of its own in the log.
    const QString logged = LinesSince(mark).join('\n');
    // Compares two booleans, so a case marked false also fails if the line does appear.
    EXPECT_EQ(logged.contains("ERROR " + QString(kCorrupted).arg(program)), GetParam().corruptedLine)
        << logged.toStdString();
}

// ProgramMissing expects no "missing or corrupted" line although that text speaks of a missing
// file. The operation must still fail, but without this message.
INSTANTIATE_TEST_SUITE_P(
    Refusals, BackendRefusalTest,
    ::testing::Values(RefusalCase{"ProgramChangedAfterItWasListed", &BackendRefusalTest::AppendToProgram, true},
                      RefusalCase{"WrongChecksum", &BackendRefusalTest::ListAWrongChecksum, true},
                      RefusalCase{"NoChecksumListed", &BackendRefusalTest::ListNoChecksum, true},
                      RefusalCase{"FolderWritableByTheGroupUnderRoot", &BackendRefusalTest::MakeFolderGroupWritable,
                                  true},
                      RefusalCase{"ProgramMissing", &BackendRefusalTest::RemoveProgram, false}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

} // namespace
