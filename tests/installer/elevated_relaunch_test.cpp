// The elevated relaunch: what the elevated copy is given, what comes back,
// and what reaches the log.
#include "core/commandline/handed_over_options.h"
#include "core/core_exception.h"
#include "core/log/log.h"
#include "core/platform/elevation.h"
#include "datamodel/payload/check_sum.h"
#include "installer/elevated_relaunch.h"
#include "installer/installer_program.h"
#include "tests/support/fake_backend.h"
#include "tests/support/log_test_support.h"
#include "tests/support/privileges.h"
#include "tests/support/temp_tree.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::Testing {
namespace {

using InstallClient::ElevatedChildArguments;
using InstallClient::RunRestartUACMode;

// Runs the program directly, as the system's elevation does once the user
// has agreed.
class DirectElevation : public Core::Platform::IElevation {
public:
    // Starts the program with its argument list and no shell, and blocks until it ends, so the
    // caller gets the real exit code; the prompt text is left unnamed because nobody is asked
    // here.
    int RunElevated(const QString& program, const QList<QString>& arguments, const QString& workingDirectory,
                    const QString&) override
    {
        QProcess process;
        process.setWorkingDirectory(workingDirectory);
        process.start(program, arguments);
        // The -1 turns off QProcess's default 30-second limit, so a slow child is still waited for
        // to its end.
        process.waitForFinished(-1);
        // The exit code means something only after a normal exit; a child that crashed or was
        // killed by a signal is reported as -1 instead.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
};

// Builds the kind of checksum RunRestartUACMode is given: the SHA-256 of the file's whole content
// as lower-case hexadecimal text. Tests call it before the relaunch, so it describes the program
// as it was at that moment.
DataModel::CheckSum Sha256Of(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    DataModel::CheckSum checksum;
    checksum.SetAlgorithm(Core::ChecksumAlgorithm::Sha256);
    checksum.SetValue(
        QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex()));
    return checksum;
}

// Whether any file below the folder holds the text.
bool AnyFileHolds(const QString& folder, const QByteArray& text)
{
    // Hidden is named because QDir::Files alone passes over dot files, and a text left in one of
    // those would go unnoticed.
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        // The search works on raw bytes, so it applies to any file, whether or not it is a log.
        if (ReadFile(files.next()).contains(text)) {
            return true;
        }
    }
    return false;
}

// The first element of the given list is the program itself and is dropped; the rest keeps its
// order, and the log folder is appended as two separate arguments, so a space in its path needs no
// quoting.
TEST(ElevatedChildArguments, AddOneLogFolderUnlessOneIsGiven)
{
    const QString folder = "/tmp/logs of run";
    EXPECT_EQ(ElevatedChildArguments({"/opt/i/installer", "--silent"}, folder),
              QStringList({"--silent", "--log-dir", folder}));
    // With no folder to pass on, no "--log-dir" is added, not even one with an empty value.
    EXPECT_EQ(ElevatedChildArguments({"/opt/i/installer", "--silent"}, QString()), QStringList({"--silent"}));
    // Three spellings count as a log folder already given: the value as the next argument, the
    // value after "=", and the name in other letter case. Each list must come back unchanged,
    // without a second folder.
    for (const QStringList& given :
         {QStringList{"--log-dir", "/mine"}, QStringList{"--log-dir=/mine"}, QStringList{"--LOG-DIR=/mine"}}) {
        EXPECT_EQ(ElevatedChildArguments(QStringList{"/opt/i/installer"} + given, folder), given);
    }
    // "--log-directory" begins with the same letters as "--log-dir", so this fails if the option
    // is recognised by its prefix and not by its whole name.
    EXPECT_EQ(ElevatedChildArguments({"/opt/i/installer", "--log-directory=x"}, folder),
              QStringList({"--log-directory=x", "--log-dir", folder}))
        << "another option is not the log folder";
}

// Runs each test with an open main log and with DirectElevation in place of the system's
// elevation, so no password prompt appears. A test that needs another elevation sets its own over
// this one.
class ElevatedRelaunch : public MainLogTest {
protected:
    void SetUp() override
    {
        MainLogTest::SetUp();
        Core::Platform::SetElevation(std::make_unique<DirectElevation>());
    }
    void TearDown() override
    {
        // The elevation is process-wide, so the test's own is taken out again here; otherwise it
        // would stay in force for tests that run later.
        Core::Platform::SetElevation(nullptr);
        MainLogTest::TearDown();
    }
};

TEST_F(ElevatedRelaunch, AnUnverifiedProgramIsNeverStartedAndTheLogGoesOn)
{
    TempTree temp;
    FakeBackendFiles fake(temp.Path());
    const QString program = temp.Join("installer");
    ASSERT_TRUE(QFile::copy(ZOLVA_FAKE_BACKEND_PROGRAM, program));
    DataModel::CheckSum wrong;
    wrong.SetAlgorithm(Core::ChecksumAlgorithm::Sha256);
    // 64 hexadecimal digits are the right length for SHA-256, so the value is refused because it
    // does not match and not because it is malformed.
    wrong.SetValue(QString(64, 'a'));
    // The second, empty list covers a program for which no checksum is known: that must throw just
    // as a mismatch does, not count as nothing to check.
    for (const QList<DataModel::CheckSum>& checksums :
         {QList<DataModel::CheckSum>{wrong}, QList<DataModel::CheckSum>{}}) {
        EXPECT_THROW(RunRestartUACMode(program, {program, "--silent"}, checksums), Core::ChecksumException);
    }
    EXPECT_FALSE(fake.HasRecord()) << "nothing was started";
    // The exception leaves RunRestartUACMode early, so this line shows that the log is usable
    // again on that path too, not just after a normal return.
    Core::Log::LogInfo("after the relaunch");
    EXPECT_TRUE(Logged().contains("after the relaunch")) << "the main log was continued";
}

// As an unprivileged user whose rights the elevation grants: the copy gets
// every argument as it was written but the proxy, one log folder, the
// handover of the proxy and "--admin" last, and its exit code is the result;
// no password of the proxy reaches the logs.
TEST_F(ElevatedRelaunch, TheCopyGetsTheArgumentsAndItsExitCodeComesBack)
{
    if (!IsRoot()) {
        GTEST_SKIP() << "needs root to run the relaunch as another user";
    }
    constexpr unsigned nobody = 65534;
    TempTree temp;
    const QString records = temp.MakeDir("records");
    const QString logs = temp.MakeDir("logs");
    MakeWorldUsable(temp.Path().toLocal8Bit().constData());
    MakeWorldUsable(records.toLocal8Bit().constData());
    // The log folder belongs to the unprivileged user alone, who must create the log there; the
    // test itself can still read it afterwards because it runs as root.
    ASSERT_EQ(chown(logs.toLocal8Bit().constData(), nobody, nobody), 0);
    ASSERT_EQ(chmod(logs.toLocal8Bit().constData(), 0700), 0);
    ReachableProgram program(ZOLVA_FAKE_BACKEND_PROGRAM);
    const QString programPath = QString::fromStdString(program.Path());
    const QList<DataModel::CheckSum> checksums{Sha256Of(programPath)};
    FakeBackendFiles fake(records);
    // 7 differs from 0, from DirectElevation's -1 and from the 100 returned below when the log
    // cannot be opened, so it can only have come from the copy.
    ASSERT_TRUE(fake.SetControl("exit 7"));
    // The fake program runs as the unprivileged user, so that user needs access to the control
    // file root has just written.
    MakeWorldUsable(fake.controlPath.toLocal8Bit().constData());

    // Spaces, both kinds of quotes, "$" and ";" would be changed or acted on if the arguments
    // passed through a shell or were joined and split again on the way.
    const QStringList given{"--silent",         "--package-path", "/opt/my packages/it's \"here\"", "--property",
                            "X=$HOME;rm -rf /", "--proxy",        "user:pass123@127.0.0.1:1"};
    const int code = RunAsUser(nobody, nobody, [&] {
        if (Core::Log::OpenLogFile(logs + "/installer.log", false, false)) {
            return 100;
        }
        const int result = RunRestartUACMode(programPath, QStringList{programPath} + given, checksums);
        Core::Log::LogInfo("relaunch returned");
        Core::Log::CloseLogFile(false);
        return result;
    });
    EXPECT_EQ(code, 7);

    const QList<FakeBackendRun> runs = fake.Runs();
    ASSERT_EQ(runs.size(), 1);
    QStringList arguments = runs.first().arguments;
    // Guards the index below: with fewer than two arguments, size() - 2 would be negative.
    ASSERT_GE(arguments.size(), 2);
    // The handover stands just before the closing "--admin". Its path differs from run to run, so
    // it is taken out and checked by itself, which lets the rest be compared exactly.
    const QString handover = arguments.takeAt(arguments.size() - 2);
    EXPECT_TRUE(handover.startsWith("--elevation-handover=")) << handover.toStdString();
    EXPECT_FALSE(QFileInfo::exists(handover.section('=', 1))) << "the handover goes once the copy ended";
    // The last two of the seven given arguments, "--proxy" and its value, are cut off; the
    // remaining five are followed by the log folder, which is that of the open log file, and
    // "--admin".
    const QStringList expected = given.mid(0, given.size() - 2) + QStringList{"--log-dir", logs, "--admin"};
    EXPECT_EQ(arguments, expected);
    const QStringList logged = LogTexts(logs + "/installer.log");
    EXPECT_TRUE(logged.contains("Process with UAC finished with code 7.")) << logged.join('\n').toStdString();
    EXPECT_TRUE(logged.contains("relaunch returned")) << "the log was continued after the copy";
    EXPECT_FALSE(AnyFileHolds(logs, "pass123"));
    // Without this, the password check above would also pass if the proxy were not logged at all.
    EXPECT_TRUE(AnyFileHolds(logs, "127.0.0.1:1")) << "the proxy host is still logged";
}

// Records what the elevated program would get: its arguments and the
// options handed over to it.
class RecordingElevation : public Core::Platform::IElevation {
public:
    // Reads the handover during the call, because the file is removed once the elevated program
    // has ended and the test could no longer open it. The fixed result 3 is what the tests expect
    // RunRestartUACMode to return.
    int RunElevated(const QString&, const QList<QString>& given, const QString&, const QString&) override
    {
        arguments = given;
        for (const QString& argument : given) {
            if (argument.startsWith("--elevation-handover=")) {
                path = argument.section('=', 1);
                read = Core::CommandLine::HandedOverOptions::Read(path, handed);
            }
        }
        return 3;
    }

    QList<QString> arguments;
    QString path;
    // Stays false both when no handover argument came and when reading it failed, so tests assert
    // it before they look at the handed options.
    bool read = false;
    Core::CommandLine::HandedOverOptions handed;
};

// Neither the proxy with its password nor the option file's name reaches
// the elevated program's argument list, which every local user can read
// while the password prompt is open: both come in the private handover, the
// option file as this run read it, whatever lies at its name now.
TEST_F(ElevatedRelaunch, TheProxyAndTheOptionFileAreHandedOverNotListed)
{
    TempTree temp;
    const QString program = temp.Join("installer");
    ASSERT_TRUE(QFile::copy(ZOLVA_FAKE_BACKEND_PROGRAM, program));
    // The file on disk deliberately differs from the content in the next line, so the comparison
    // of option files below fails if the relaunch reads the file again.
    const QString options = temp.WriteFile("options.ini", "install-dir=/opt/changed-since\n");
    const QList<Core::CommandLine::OptionFileRead> read{{"config", options, "proxy=u:filepass@h:2\nsilent=\n"}};
    auto elevation = std::make_unique<RecordingElevation>();
    // The reference is taken before the pointer is moved away; it stays valid until TearDown
    // replaces the elevation.
    RecordingElevation& recording = *elevation;
    Core::Platform::SetElevation(std::move(elevation));

    EXPECT_EQ(RunRestartUACMode(program,
                                {program, "--silent", "--proxy", "user:pass123@127.0.0.1:1", "--config=" + options},
                                {Sha256Of(program)}, read),
              3);
    const QString listed = recording.arguments.join('\n');
    for (const QString& hidden : {QString("pass123"), QString("--proxy"), QString("--config"), options}) {
        EXPECT_FALSE(listed.contains(hidden)) << hidden.toStdString() << " in " << listed.toStdString();
    }
    ASSERT_TRUE(recording.read) << "the handover is a private file of this user";
    // The option and its value were given as two arguments and arrive joined with "=" as one.
    EXPECT_EQ(recording.handed.arguments, QStringList{"--proxy=user:pass123@127.0.0.1:1"});
    EXPECT_EQ(recording.handed.optionFiles, read);
    EXPECT_FALSE(QFileInfo::exists(recording.path)) << "removed once the copy ended";
    for (const QString& line : Logged()) {
        EXPECT_FALSE(line.contains("pass123") || line.contains("filepass")) << line.toStdString();
    }
}

// A product update that needs administrator rights was handed its proxy
// and has removed that handover already: the copy gets the proxy in a
// handover of its own, never the update's spent one.
TEST_F(ElevatedRelaunch, AnUpdateHandsItsHandedOverProxyOnToItsCopy)
{
    TempTree temp;
    const QString program = temp.Join("installer");
    ASSERT_TRUE(QFile::copy(ZOLVA_FAKE_BACKEND_PROGRAM, program));
    auto elevation = std::make_unique<RecordingElevation>();
    RecordingElevation& recording = *elevation;
    Core::Platform::SetElevation(std::move(elevation));
    const QString spent = temp.Join("zolva-elevation-spent/environment");

    // The proxy is absent from the argument list and comes only through the last parameter, the
    // options this run was itself handed; the empty list before it means that no option file was
    // read.
    EXPECT_EQ(RunRestartUACMode(program, {program, "--silent", "--update-handover=" + spent}, {Sha256Of(program)}, {},
                                {"--proxy=user:pass123@127.0.0.1:1"}),
              3);
    const QString listed = recording.arguments.join('\n');
    EXPECT_FALSE(listed.contains("update-handover")) << listed.toStdString();
    EXPECT_FALSE(listed.contains("pass123")) << listed.toStdString();
    ASSERT_TRUE(recording.read);
    EXPECT_NE(recording.path, spent);
    EXPECT_EQ(recording.handed.arguments, QStringList{"--proxy=user:pass123@127.0.0.1:1"});
}

// The elevation, after the user agreed and before the program starts, finds
// another program at the verified one's name.
class SwappingElevation : public DirectElevation {
public:
    SwappingElevation(QString target, QString impostor) : target(std::move(target)), impostor(std::move(impostor)) {}

    int RunElevated(const QString& program, const QList<QString>& arguments, const QString& workingDirectory,
                    const QString& prompt) override
    {
        // A rename within one folder replaces the target in a single step: the name now leads to
        // the impostor, while the verified file lives on only for whoever already holds it open or
        // has another link to it.
        swapped = ::rename(QFile::encodeName(impostor).constData(), QFile::encodeName(target).constData()) == 0;
        return DirectElevation::RunElevated(program, arguments, workingDirectory, prompt);
    }

    // Lets the test tell a real swap from a failed rename, after which the right program would run
    // for the wrong reason.
    bool swapped = false;

private:
    const QString target;
    const QString impostor;
};

TEST_F(ElevatedRelaunch, AProgramSwappedAfterItsCheckIsNotTheOneThatRuns)
{
    TempTree temp;
    FakeBackendFiles fake(temp.Path());
    ASSERT_TRUE(fake.SetControl("exit 5"));
    const QString program = temp.Join("installer");
    ASSERT_TRUE(QFile::copy(ZOLVA_FAKE_BACKEND_PROGRAM, program));
    // Taken before the swap, so the check passes and the elevation is reached.
    const QList<DataModel::CheckSum> checksums{Sha256Of(program)};
    const QString marker = temp.Join("impostor-ran");
    const QString impostor = temp.WriteFile("impostor", "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\nexit 9\n");
    // The impostor must be executable; otherwise it could not leave its marker even if it were the
    // one started.
    ASSERT_EQ(chmod(impostor.toLocal8Bit().constData(), 0755), 0);
    auto elevation = std::make_unique<SwappingElevation>(program, impostor);
    SwappingElevation& swapping = *elevation;
    Core::Platform::SetElevation(std::move(elevation));

    // The exit code tells the two programs apart: 5 comes from the verified one, 9 would come from
    // the impostor.
    EXPECT_EQ(RunRestartUACMode(program, {program, "--silent"}, checksums), 5);
    EXPECT_TRUE(swapping.swapped);
    EXPECT_FALSE(QFileInfo::exists(marker)) << "the program put at the name after the check ran";
    const QList<FakeBackendRun> runs = fake.Runs();
    ASSERT_EQ(runs.size(), 1) << "the verified program ran";
    EXPECT_EQ(runs.first().arguments.value(0), "--silent");
    EXPECT_EQ(runs.first().arguments.last(), "--admin");
}

// The exit code follows the exception's type: CommandLineException gives 3 whatever its text says,
// while the other exceptions tried here give 1, even with that class name as their text in either
// letter case.
TEST(ExitCodeOf, OnlyACommandLineExceptionMeansAnInvalidCommandLine)
{
    EXPECT_EQ(InstallClient::ExitCodeOf(Core::CommandLineException("CommandLineException")), 3);
    EXPECT_EQ(InstallClient::ExitCodeOf(Core::CommandLineException("a bad value")), 3);
    EXPECT_EQ(InstallClient::ExitCodeOf(Core::CoreException("CommandLineException")), 1)
        << "a reason text that happens to read so is no command-line error";
    EXPECT_EQ(InstallClient::ExitCodeOf(Core::CoreException("commandlineexception")), 1);
    EXPECT_EQ(InstallClient::ExitCodeOf(Core::SignatureException("unsigned")), 1);
}

} // namespace
} // namespace ZolvaInstaller::Testing
