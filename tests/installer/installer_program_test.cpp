// The installer program as a user starts it, laid out beside a signed test
// package: the run mode its command line selects, help, probes, the log
// folder and its exit codes.
#include "core/commandline/handed_over_options.h"
#include "database/db/cache_database.h"
#include "installer/install_executor_gui.h"
#include "tests/installer/installer_runs.h"
#include "tests/installer/virtual_display.h"
#include "tests/support/environment_override.h"
#include "tests/support/file_list_writer.h"
#include "tests/support/log_test_support.h"
#include "tests/support/test_package.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::Testing {
namespace {

// Every log file of installer runs below the folder.
QStringList InstallerLogs(const QString& folder)
{
    QStringList logs;
    QDirIterator files(folder, {"*.log"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        if (QFileInfo(file).fileName().startsWith("installer")) {
            logs << file;
        }
    }
    return logs;
}

// A log that vanishes between listing and reading (a run's first log moves
// to its log folder once the folder is known) is left out.
QString AllLogText(const QString& folder)
{
    QString text;
    for (const QString& path : InstallerLogs(folder)) {
        QFile log(path);
        if (log.open(QIODevice::ReadOnly)) {
            text += QString::fromUtf8(log.readAll());
        }
    }
    return text;
}

// Until a run has chosen its mode, its log lies in the default folder, named
// after the user in the shared temporary folder; a user name of the test's
// own keeps that folder apart (and it goes with the object).
class OwnDefaultLogFolder {
public:
    explicit OwnDefaultLogFolder(QProcessEnvironment& environment)
        : user("zolva-test-" + QFileInfo(unique.Path()).fileName()), folder("/tmp/" + user)
    {
        environment.insert("USER", user);
    }
    ~OwnDefaultLogFolder() { QDir(folder).removeRecursively(); }
    OwnDefaultLogFolder(const OwnDefaultLogFolder&) = delete;
    OwnDefaultLogFolder& operator=(const OwnDefaultLogFolder&) = delete;

    const TempTree unique;
    const QString user;
    const QString folder;
};

class InstallerProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() { package = std::make_unique<TestPackage>(WithInstaller()); }
    static void TearDownTestSuite()
    {
        RemoveDefaultLogFolder(*package);
        package.reset();
    }

    static inline std::unique_ptr<TestPackage> package;
};

struct ModeCase {
    const char* name;
    QStringList arguments;
    int code;
    // Written to the standard output by a run that ends with 0, to the
    // standard error by one that fails.
    QString output;
};

class ModeSelection : public InstallerProgram, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeSelection, EndsWithTheModesCode)
{
    const TestRunResult run = RunWithLogs(*package, GetParam().arguments);
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, GetParam().code) << run.standardOutput.toStdString() << run.standardError.toStdString();
    const bool failed = GetParam().code != 0;
    EXPECT_TRUE((failed ? run.standardError : run.standardOutput).contains(GetParam().output))
        << run.standardOutput.toStdString() << run.standardError.toStdString();
    if (failed) {
        EXPECT_TRUE(run.standardOutput.isEmpty()) << run.standardOutput.toStdString();
        EXPECT_TRUE(run.standardError.contains("The log files are in ")) << run.standardError.toStdString();
        EXPECT_FALSE(run.standardError.contains("CommandLineException")) << "no class name for the user";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModeSelection,
    ::testing::Values(
        ModeCase{"Help", {"--help"}, 0, "--package-path"},
        ModeCase{"HelpBeforeSilent", {"--silent", "--help"}, 0, "--package-path"},
        // The property a silent run reads for the Xcode to integrate with.
        ModeCase{"HelpNamesTheXcodeProperty", {"--help"}, 0, "--property XcodePath=PATH"},
        // Every action the silent run takes, the word of the licence, the
        // exit codes and where the logs go.
        ModeCase{"HelpNamesEveryAction", {"--help"}, 0, "install, modify, repair, remove, update (check for an update"},
        ModeCase{"HelpNamesDownloadOnly", {"--help"}, 0, "downloadonly (download the packages without installing"},
        ModeCase{"HelpNamesTheLicenceWord", {"--help"}, 0, "With the value accept, accepts the license agreement"},
        ModeCase{"HelpNamesTheExitCodes", {"--help"}, 0, "Exit codes:\n  0  done"},
        // How --components is written: its separator, its words, and what a
        // modify does with what it does not name; an example of each action.
        ModeCase{"HelpNamesTheComponentsSeparator", {"--help"}, 0, "component ids separated by \":\" (no blanks"},
        ModeCase{"HelpNamesTheComponentsWords", {"--help"}, 0, "+id adds a component (default:+zolva.docs)"},
        ModeCase{"HelpSaysThatMinusIdLeavesNothingOut", {"--help"}, 0, "-id is taken but leaves no component out"},
        ModeCase{"HelpNamesTheCliOption", {"--help"}, 0, "Installs without a user interface (-c and --cli do the same)."},
        ModeCase{"HelpSaysWhatAModifyRemoves", {"--help"}, 0, "installed components it does not select are removed"},
        ModeCase{"HelpHasAnInstallExample", {"--help"}, 0, " --silent --action install --product-id "},
        ModeCase{"HelpHasAModifyExample", {"--help"}, 0, " --silent --action modify --product-id "},
        ModeCase{"HelpHasARepairExample", {"--help"}, 0, " --silent --action repair --product-id "},
        ModeCase{"HelpHasARemoveExample", {"--help"}, 0, " --silent --action remove --product-id "},
        ModeCase{"HelpHasAnUpdateExample", {"--help"}, 0, " --silent --action update --product-id "},
        ModeCase{"HelpHasADownloadExample", {"--help"}, 0, " --silent --action downloadonly --product-id "},
        // The actions that read a package name it in their examples.
        ModeCase{"HelpInstallExampleNamesThePackage", {"--help"}, 0,
                 " --silent --action install --product-id zolva.studio --product-ver 2024.1 --package-path "},
        ModeCase{"HelpDownloadExampleNamesThePackage", {"--help"}, 0,
                 " --silent --action downloadonly --product-id zolva.studio --product-ver 2024.1 --package-path "},
        ModeCase{"HelpProxyTakesAUser", {"--help"}, 0, "as [user[:password]@]host[:port]."},
        ModeCase{"HelpNamesTheNoUpdateCode", {"--help"}, 0, "  2  --action update found no update"},
        ModeCase{"HelpNamesTheCancelCode", {"--help"}, 0, "or the run was cancelled: by Ctrl-C (SIGINT), SIGTERM or SIGHUP"},
        ModeCase{"HelpNamesTheLogFolder", {"--help"}, 0, "Log files: in a folder below "},
        ModeCase{"HelpBeforeService", {"--list-products", "--help"}, 0, "--package-path"},
        ModeCase{"HelpBeforeSelfRemoval", {"--self-remove", "--help"}, 0, "--package-path"},
        ModeCase{"SelfRemovalWithoutLocations", {"--self-remove"}, 0, ""},
        // What is wrong is said in words, not by the message's key.
        ModeCase{"ParseError",
                 {"--silent", "--product-id"},
                 3,
                 "The command line cannot be used: The option '--product-id' needs a value."},
        ModeCase{"LicenceWithoutItsWord",
                 {"--silent", "--eula"},
                 3,
                 "The command line cannot be used: The option '--eula' needs a value, one of: accept, decline."},
        ModeCase{"MissingOptionFile",
                 {"--silent", "--config", "/nonexistent/options.ini"},
                 3,
                 "The command line cannot be used: The option file '/nonexistent/options.ini' (--config) does not "
                 "exist."},
        ModeCase{"SecondOptionFile",
                 {"--silent", "--config", "/nonexistent/a.ini", "--config=/nonexistent/b.ini"},
                 3,
                 "The option '--config' is given more than once"},
        ModeCase{"InvalidComponents",
                 {"--silent", "--components", "all:default"},
                 3,
                 "The command line cannot be used: The value of the option '--components' is not valid."},
        ModeCase{"MistypedAction",
                 {"--silent", "--action", "instal"},
                 3,
                 "The value 'instal' of the option '--action' is not valid; it takes one of: install, modify, repair, "
                 "remove, update, downloadonly."},
        ModeCase{"InvalidAction",
                 {"--cli", "--action", "unregister"},
                 3,
                 "The value 'unregister' of the option '--action' is not valid; it takes one of: install, modify, "
                 "repair, remove, update, downloadonly."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InstallerProgram, WithoutAUsableDisplayAGraphicalRunEndsWithThree)
{
    QProcessEnvironment environment = package->InstallerEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("QT_QPA_PLATFORM", "xcb");
    const OwnDefaultLogFolder logs(environment);
    const TestRunResult run = package->RunInstaller({}, environment);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(run.standardError.contains("No display can be used for the installer window. Run the installer with "
                                           "--silent"))
        << run.standardError.toStdString();
    EXPECT_EQ(InstallerLogs(logs.folder).size(), 2) << "the probe's log lies beside the run's";
    EXPECT_FALSE(AllLogText(logs.folder).contains("Creating QGuiApplication")) << "no graphical executor was made";
}

TEST_F(InstallerProgram, TheProbesAnswerOnAScreen)
{
    QProcessEnvironment environment = package->InstallerEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("QT_QUICK_BACKEND", "software");
    EXPECT_EQ(RunWithLogs(*package, {"--detect-display"}, environment).exitCode, 0);
    EXPECT_EQ(RunWithLogs(*package, {"--detect-opengl"}, environment).exitCode, 0);
}

// A log folder that others could write to is not used: the back end would
// refuse its session files there, and others could read or plant logs.
TEST_F(InstallerProgram, TheLogFolderIsUsedOnlyWhenItIsPrivate)
{
    TempTree folders;
    const QString own = folders.Join("own/logs");
    const QString shared = folders.MakeDir("shared");
    ASSERT_EQ(chmod(shared.toLocal8Bit().constData(), 0777), 0);

    EXPECT_EQ(package->RunInstaller({"--help", "--log-dir", own}).exitCode, 0);
    EXPECT_EQ(InstallerLogs(own).size(), 1) << "a missing folder is made private";
    EXPECT_EQ(QFileInfo(own).permissions() & (QFile::WriteGroup | QFile::WriteOther), 0);

    // The default folder is named after the user, in the shared temporary
    // folder: a user of this test's own keeps it apart.
    QProcessEnvironment environment = package->InstallerEnvironment();
    const OwnDefaultLogFolder logs(environment);
    EXPECT_EQ(package->RunInstaller({"--help", "--log-dir=" + shared}, environment).exitCode, 0);
    EXPECT_TRUE(InstallerLogs(shared).isEmpty());
    EXPECT_TRUE(AllLogText(logs.folder).contains("is not a private folder of this user"));
}

// A user part with a '/' or a password starting with "//" are read by the
// proxy option as user and password, and so they are hidden as well, in
// either form of the option.
TEST_F(InstallerProgram, NoProxyPasswordReachesTheLog)
{
    const QString forms[] = {"user:pass123@127.0.0.1:1", "corp/alice:pass123@127.0.0.1:1",
                             "http://corp/alice:pass123@127.0.0.1:1", "http://u://pass123@127.0.0.1:1"};
    for (const QString& proxy : forms) {
        for (const QStringList& option : {QStringList{"--proxy", proxy}, QStringList{"--proxy=" + proxy}}) {
            TempTree folders;
            const QString logs = folders.Join("logs");
            const TestRunResult run = package->RunInstaller(QStringList{"--help", "--log-dir", logs} + option);
            EXPECT_EQ(run.exitCode, 0);
            const QString logged = AllLogText(logs);
            EXPECT_TRUE(logged.contains("127.0.0.1:1")) << "the command line is logged";
            EXPECT_FALSE(logged.contains("pass123")) << option.join(' ').toStdString() << "\n" << logged.toStdString();
        }
    }

    // A refused option is named, masked, on the console and in the log of
    // the default folder.
    QProcessEnvironment environment = package->InstallerEnvironment();
    const OwnDefaultLogFolder defaultLogs(environment);
    const TestRunResult refused = package->RunInstaller(
        {"--help", "--proxy", "user:pass123@127.0.0.1:1", "--frobnicate=x:pass123@h"}, environment);
    EXPECT_EQ(refused.exitCode, 3);
    EXPECT_FALSE((refused.standardOutput + refused.standardError).contains("pass123"));
    const QString refusedLog = AllLogText(defaultLogs.folder);
    EXPECT_TRUE(refusedLog.contains("--frobnicate")) << refusedLog.toStdString();
    EXPECT_FALSE(refusedLog.contains("pass123"));
}

// A product update is started detached and outlives the run that started
// it: the update itself takes the proxy from the handover file named on its
// command line and removes the file and its folder; a handover it cannot
// trust refuses the command line and stays.
TEST_F(InstallerProgram, AnUpdateTakesTheHandedOverProxyAndRemovesTheFile)
{
    const TempTree folders;
    QProcessEnvironment environment = package->InstallerEnvironment();
    environment.insert("TMPDIR", folders.MakeDir("tmp"));
    Core::CommandLine::HandedOverOptions handed;
    handed.arguments = {"--proxy=corp/alice:pass123@127.0.0.1:1"};
    const auto write = [&] {
        const EnvironmentOverride temporary("TMPDIR", QFile::encodeName(environment.value("TMPDIR")).constData());
        return handed.Write();
    };

    const QString taken = write();
    ASSERT_FALSE(taken.isEmpty());
    const QString logs = folders.Join("logs");
    const TestRunResult run =
        package->RunInstaller({"--help", "--log-dir", logs, "--update-handover=" + taken}, environment);
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    EXPECT_FALSE(IsPresent(taken));
    EXPECT_FALSE(IsPresent(QFileInfo(taken).absolutePath()));
    const QString logged = AllLogText(logs);
    EXPECT_TRUE(logged.contains("1 options and 0 option files are handed over.")) << logged.toStdString();
    EXPECT_TRUE(logged.contains("127.0.0.1:1")) << "the proxy was applied";
    EXPECT_FALSE(logged.contains("pass123"));

    const QString refused = write();
    ASSERT_EQ(chmod(QFile::encodeName(refused).constData(), 0606), 0);
    const TestRunResult refusedRun = package->RunInstaller(
        {"--help", "--log-dir", folders.Join("refused"), "--update-handover=" + refused}, environment);
    EXPECT_EQ(refusedRun.exitCode, 3);
    EXPECT_TRUE(IsPresent(refused)) << "a file the update cannot trust is not its to remove";
    Core::CommandLine::HandedOverOptions::Remove(refused);
}

class InstallerLayout : public ::testing::Test {
protected:
    void TearDown() override { RemoveDefaultLogFolder(package); }

    TestPackage package{WithInstaller()};
};

// These runs find nothing installed; none of them removed a product, so none
// may start the removal of the installer (each still waits for any).
TEST_F(InstallerLayout, TheServiceModeComesBeforeTheSilentMode)
{
    QProcessEnvironment environment = package.InstallerEnvironment();
    const OwnDefaultLogFolder logs(environment);
    const TestRunResult run = package.RunInstaller({"--silent", "--list-products"}, environment);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(AllLogText(logs.folder).contains("Installer is started in service mode"));
    EXPECT_TRUE(AwaitSelfRemovals({logs.folder}));
}

// A misspelt option would otherwise leave the run to defaults (another
// folder, the window): every mode ends with 3 before it loads anything,
// naming the option and where the options are listed.
TEST_F(InstallerLayout, AnUnknownOptionEndsEveryModeBeforeAnythingIsLoaded)
{
    const struct {
        const char* mode;
        QStringList arguments;
        QString named;
    } cases[] = {
        {"silent", {"--silent", "--instal-dir", "/tmp/elsewhere", "--product-id", "zolva.suite"}, "--instal-dir"},
        {"cli", {"--cli", "--FROBNICATE=1"}, "--frobnicate"},
        {"window", {"--silnet"}, "--silnet"},
        {"service", {"--list-products", "--bogus"}, "--bogus"},
        {"help", {"--help", "-z"}, "-z"},
        {"a word", {"install", "--silent"}, "install"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        QProcessEnvironment environment = package.InstallerEnvironment();
        const OwnDefaultLogFolder logs(environment);
        const TestRunResult run = package.RunInstaller(c.arguments, environment);
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_TRUE(
            run.standardError.contains(QString("Unknown option '%1'. Run the program with --help").arg(c.named)))
            << run.standardOutput.toStdString() << run.standardError.toStdString();
        const QString logged = AllLogText(logs.folder);
        EXPECT_TRUE(logged.contains("THE INSTALLER FINISHED WITH CODE 3")) << logged.toStdString();
        EXPECT_FALSE(logged.contains("Installer is started in")) << "no mode was chosen";
        EXPECT_FALSE(logged.contains("Creating installer object...")) << "nothing was loaded";
    }
}

// The help and a refused command line read no manifest: they are given
// beside a manifest without its signature, and where none lies beside the
// program (a bare build folder); every other mode needs the signed manifest.
TEST_F(InstallerLayout, EveryModeButTheHelpAndARefusedCommandLineNeedsTheSignedManifest)
{
    struct Spoil {
        const char* name;
        QString removed;
        QString told; // why the other modes are refused
    };
    const QString manifest = package.InstallerManifestPath();
    for (const Spoil& spoil :
         {Spoil{"unsigned", manifest + ".sig", "' has no signature file '" + manifest + ".sig'."},
          Spoil{"missing", manifest,
                QString("The installer failed: Failed to load manifest file.\nThe installer manifest %1 does not "
                        "exist.")
                    .arg(manifest)}}) {
        SCOPED_TRACE(spoil.name);
        ASSERT_TRUE(QFile::remove(spoil.removed));

        TestRunResult run = RunWithLogs(package, {"--help"});
        EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        EXPECT_TRUE(run.standardOutput.contains(" --silent --action install --product-id ")) << run.standardOutput.toStdString();
        EXPECT_TRUE(run.standardOutput.contains("  2  --action update found no update")) << run.standardOutput.toStdString();
        EXPECT_FALSE(run.standardError.contains("manifest")) << run.standardError.toStdString();

        run = RunWithLogs(package, {"--version"});
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_TRUE(run.standardError.contains("The command line cannot be used: Unknown option '--version'."))
            << run.standardError.toStdString();
        EXPECT_FALSE(run.standardError.contains("manifest")) << run.standardError.toStdString();

        run = RunWithLogs(package, {"--silent", "--list-products"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_FALSE(run.standardOutput.contains("--package-path")) << "no listing without the manifest";
        EXPECT_TRUE(run.standardError.contains("The installer failed: ")) << run.standardError.toStdString();
        EXPECT_TRUE(run.standardError.contains(spoil.told)) << run.standardError.toStdString();
        EXPECT_TRUE(run.standardError.contains("The log files are in ")) << run.standardError.toStdString();
        if (spoil.removed == manifest) {
            EXPECT_FALSE(run.standardError.contains("signature")) << "a missing file is not a bad signature";
        }
    }
}

// A window run whose installer program fails its check starts no probe, and
// the user reads what the log knows (which program, what is wrong with it,
// what to do), not that no display can be used.
void ExpectNoProbeAndTold(const TestPackage& package, const QString& told)
{
    QProcessEnvironment environment = package.InstallerEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    const OwnDefaultLogFolder logs(environment);
    const TestRunResult run = package.RunInstaller({}, environment);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(InstallerLogs(logs.folder).size(), 1) << "no probe child wrote a log";
    const QString logged = AllLogText(logs.folder);
    EXPECT_TRUE(logged.contains("Installer is missing or corrupted.")) << logged.toStdString();
    EXPECT_FALSE(logged.contains("GuiModeIsAvailable")) << "nothing was started";
    EXPECT_TRUE(run.standardError.contains("The installer window cannot be started: " + told +
                                           " The window's display check runs a copy of the installer program, and a "
                                           "program that does not match its signed manifest is never started. "
                                           "Download the installer again."))
        << run.standardError.toStdString();
    EXPECT_FALSE(run.standardError.contains("No display can be used")) << run.standardError.toStdString();
}

TEST_F(InstallerLayout, AManipulatedInstallerStartsNoProbe)
{
    QFile program(package.InstallerProgram());
    ASSERT_TRUE(program.open(QIODevice::Append));
    program.write("tampered");
    program.close();
    ExpectNoProbeAndTold(package, QString("The installer program '%1' does not match the checksum its signed "
                                          "manifest lists: it is damaged or was changed.")
                                      .arg(package.InstallerProgram()));
}

// An executable listed without checksum cannot be verified, so it is not
// started either: the probe counts it as corrupted.
TEST(InstallerProbe, AnInstallerListedWithoutChecksumStartsNoProbe)
{
    TestPackageDescription description = WithInstaller();
    description.installer->listChecksum = false;
    const TestPackage package(description);
    ExpectNoProbeAndTold(package, QString("The signed installer manifest lists the installer program '%1' without a "
                                          "checksum, so nothing can tell it from another program put in its place.")
                                      .arg(package.InstallerProgram()));
}

// The program the signed manifest names is not there (the bundle was copied
// without it): the probe names the file that is missing.
TEST(InstallerProbe, AMissingListedInstallerStartsNoProbe)
{
    TestPackageDescription description = WithInstaller();
    description.installer->listedScript = "#!/bin/sh\nexit 0\n";
    const TestPackage package(description);
    const QString listed = QFileInfo(package.InstallerProgram()).dir().filePath("listed-installer");
    ASSERT_TRUE(QFile::remove(listed));
    ExpectNoProbeAndTold(package, QString("The installer program '%1' that the signed installer manifest lists does "
                                          "not exist.")
                                      .arg(listed));
}

// A probe that does not end is given up after its 5 s.
TEST(InstallerProbe, AProbeThatHangsIsGivenUpAfterItsTimeLimit)
{
    TestPackageDescription description = WithInstaller();
    description.installer->listedScript = "#!/bin/sh\nexec sleep 10\n";
    const TestPackage package(description);
    QProcessEnvironment environment = package.InstallerEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    const OwnDefaultLogFolder logs(environment);
    QElapsedTimer clock;
    clock.start();
    const TestRunResult run = package.RunInstaller({}, environment);
    const qint64 elapsed = clock.elapsed();
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(AllLogText(logs.folder).contains("GuiModeIsAvailable: Gui mode is not available"));
    EXPECT_GE(elapsed, 5000) << "the probe had its whole time";
    EXPECT_LT(elapsed, 7000);
}

// On a display (a virtual X server) the graphical run reaches the main
// window, and closing the window ends the run with the code the window set:
// cancel, as nothing was installed.
TEST(InstallerOnADisplay, TheMainWindowIsReachedAndClosingItEndsTheRun)
{
    const VirtualDisplay display;
    ASSERT_TRUE(display.Error().isEmpty()) << display.Error().toStdString();
    const TestPackage package(WithInstaller());
    QProcessEnvironment environment = package.InstallerEnvironment();
    environment.remove("QT_QPA_PLATFORM");
    environment.remove("QT_QUICK_BACKEND");
    environment.remove("WAYLAND_DISPLAY");
    display.Enter(environment);
    environment.insert(InstallClient::InstallExecutorGUI::closeMainWindowVariable, "1");
    const OwnDefaultLogFolder logs(environment);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(package.InstallerProgram(), {"--package-path", package.PackageFolder()});
    const TestRunResult run = FinishRun(process);
    EXPECT_FALSE(run.crashed) << run.standardError.toStdString();
    EXPECT_EQ(run.exitCode, 2) << run.standardOutput.toStdString() << run.standardError.toStdString();
    const QString logged = AllLogText(logs.folder);
    EXPECT_TRUE(logged.contains("GuiModeIsAvailable: Gui mode is available"));
    EXPECT_TRUE(logged.contains("Hardware acceleration is not fully supported, going with software acceleration"));
    EXPECT_TRUE(logged.contains("Qml loaded. Starting the application event loop..."));
    EXPECT_TRUE(logged.contains("Qml presenter is created."));
    EXPECT_TRUE(logged.contains("<Installer> >>> THE INSTALLER FINISHED WITH CODE 2 <<<")) << logged.toStdString();
    EXPECT_TRUE(AwaitSelfRemovals({logs.folder}));
}

// The self-removing copy as the installer starts it: from the installer's
// folder, with that folder and the cache database to look at again. It
// waits for the installer's lock, then takes exactly the folder's signed
// list; a file of the user's there stays, and so does the folder.
TEST_F(InstallerLayout, SelfRemovalWaitsForTheLockAndTakesExactlyTheSignedList)
{
    const QString folder = package.InstallerFolder();
    WriteFileAt(folder + "/mine.txt", "the user's");
    const QString database = package.DatabaseFile(TestPackage::Role::PerMachine);

    // The installer that started the copy still holds the lock, beside the
    // database the signed manifests give.
    const QString lockFile = QDir(QFileInfo(database).absolutePath()).filePath(".installer_lock_file");
    QDir().mkpath(QFileInfo(database).absolutePath());
    const int held = ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    QDir().mkpath(package.LogFolder());
    QProcessEnvironment environment = package.InstallerEnvironment();
    environment.insert("USER", RunUserOf(package));
    QProcess copy;
    copy.setProcessEnvironment(environment);
    copy.setWorkingDirectory(folder);
    copy.start(package.InstallerProgram(),
               {"--self-remove", "--property", "installerLocation=" + folder, "--property",
                "checkDataBaseLocation=" + database, "--log-dir", package.LogFolder()});
    ASSERT_TRUE(copy.waitForStarted());
    const bool waiting = WaitUntil(
        [&] {
            return AllLogText(package.LogFolder()).contains("<InstallExecutorSelfRemove> Waiting for the installer's lock") ||
                   copy.state() == QProcess::NotRunning;
        },
        60000);
    EXPECT_TRUE(waiting && copy.state() == QProcess::Running) << "the copy did not wait for the lock";
    EXPECT_TRUE(QFile::exists(package.InstallerProgram())) << "nothing goes while the lock is held";
    ::close(held);

    const TestRunResult run = FinishRun(copy);
    EXPECT_EQ(run.exitCode, 0) << run.standardOutput.toStdString();
    EXPECT_EQ(SnapshotTree(folder).keys(), QStringList({"mine.txt"}));
}

// A copy started by hand, with paths of the user's: nothing of them goes,
// whatever the name they are given under.
TEST_F(InstallerLayout, SelfRemovalRefusesWhatItMustNotTouch)
{
    TempTree place;
    const QString folder = place.MakeDir("apps/zolva");
    place.WriteFile("apps/zolva/file", "x");
    WriteFileList(folder, {"file"}, {});
    const QString home = package.Home();
    place.WriteFile("marker", "x");
    QFile::copy(place.Join("marker"), home + "/marker");
    const QString database = "checkDataBaseLocation=" + package.DatabaseFile(TestPackage::Role::PerMachine);
    const struct {
        QStringList properties;
        QString folder;
    } cases[] = {
        {{"someLocation=" + folder, database}, folder},
        {{"installerCacheLocation=" + home, database}, home},
        {{"installerCacheLocation=" + home + "/..", database}, home},
        // Not the installer's own folder, cache or database.
        {{"installerLocation=" + folder, database}, folder},
        {{"installerCacheLocation=" + folder, database}, folder},
        {{"applicationCacheLocation=" + folder, database}, folder},
        {{"instancesLocation=" + folder, database}, folder},
        {{"stowkeeperDataBaseLocation=" + folder + "/file", database}, folder},
        {{"stowkeeperLocation=" + folder, database}, folder},
        // No database to look at again.
        {{"installerLocation=" + package.InstallerFolder()}, package.InstallerFolder()},
    };
    // The installers' lock beside the database counts by its presence: each
    // copy that holds it writes its process id there.
    const auto snapshot = [](const QString& root) {
        TreeSnapshot tree = SnapshotTree(root);
        for (auto entry = tree.begin(); entry != tree.end(); ++entry) {
            if (QFileInfo(entry.key()).fileName() == ".installer_lock_file") {
                entry.value() = "lock";
            }
        }
        return tree;
    };
    for (const auto& one : cases) {
        QStringList arguments{"--self-remove"};
        for (const QString& property : one.properties) {
            arguments << "--property" << property;
        }
        const TreeSnapshot before = snapshot(one.folder);
        const TestRunResult run = RunWithLogs(package, arguments);
        EXPECT_EQ(run.exitCode, 1) << one.properties.join(' ').toStdString();
        EXPECT_EQ(snapshot(one.folder), before) << one.properties.join(' ').toStdString();
    }
    EXPECT_TRUE(QFile::exists(home + "/marker"));
    // On a machine where nothing was installed, not even the lock is made.
    EXPECT_FALSE(IsPresent(QFileInfo(package.DatabaseFile(TestPackage::Role::PerMachine)).absolutePath()));

    // Where the back end's database is, each location a copy is handed must
    // be the one the installer's and the back end's signed manifests give,
    // path for path: folders of the user's that only end in the right name
    // stay, and so does everything of the user's, whatever the name; a
    // database that does not exist keeps the back end.
    const QString signedDatabase = package.DatabaseFile(TestPackage::Role::PerMachine);
    const QString otherDatabase = home + "/none/stowkeeper.db";
    StowkeeperCommon::DB::CacheDatabase(signedDatabase, Core::Database::OpenMode::ReadWrite).Open();
    // The install that made the database took the lock beside it.
    WriteFileAt(QFileInfo(signedDatabase).absolutePath() + "/.installer_lock_file", "");
    for (const char* file : {"work/instances/notes.txt", "Documents/zolva.installer/letter.txt", "shared.json"}) {
        WriteFileAt(home + "/" + file, "the user's");
    }
    const QString checked = "checkDataBaseLocation=" + signedDatabase;
    const struct {
        const char* name;
        QStringList properties;
        bool databaseMissing;
    } hostile[] = {
        {"instances elsewhere", {checked, "instancesLocation=" + home + "/work/instances"}, false},
        {"instances elsewhere, another database",
         {"checkDataBaseLocation=" + otherDatabase, "instancesLocation=" + home + "/work/instances"},
         false},
        {"installer cache elsewhere", {checked, "installerCacheLocation=" + home + "/Documents/zolva.installer"}, false},
        {"database elsewhere", {"checkDataBaseLocation=" + otherDatabase, "stowkeeperDataBaseLocation=" + otherDatabase},
         false},
        {"shared manifest elsewhere", {checked, "stowkeeperSharedManifestLocation=" + home + "/shared.json"}, false},
        {"back end without a database", {checked, "stowkeeperLocation=" + package.StowkeeperFolder()}, true},
    };
    const QString databaseContent = QString::fromLatin1(ReadFile(signedDatabase).toHex());
    for (const auto& one : hostile) {
        SCOPED_TRACE(one.name);
        if (one.databaseMissing) {
            ASSERT_TRUE(QFile::rename(signedDatabase, signedDatabase + ".aside"));
        }
        const TreeSnapshot homeBefore = snapshot(home);
        const TreeSnapshot backEndBefore = snapshot(package.StowkeeperFolder());
        QStringList arguments{"--self-remove"};
        for (const QString& property : one.properties) {
            arguments << "--property" << property;
        }
        const TestRunResult run = RunWithLogs(package, arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(snapshot(home), homeBefore);
        EXPECT_EQ(snapshot(package.StowkeeperFolder()), backEndBefore);
        if (one.databaseMissing) {
            ASSERT_TRUE(QFile::rename(signedDatabase + ".aside", signedDatabase));
        }
    }
    EXPECT_EQ(QString::fromLatin1(ReadFile(signedDatabase).toHex()), databaseContent);
    EXPECT_EQ(
        RunWithLogs(package, {"--self-remove", "--help", "--property", "installerCacheLocation=" + folder}).exitCode,
        0);
    EXPECT_TRUE(QFile::exists(folder + "/file")) << "help comes first and removes nothing";
}

} // namespace
} // namespace ZolvaInstaller::Testing
