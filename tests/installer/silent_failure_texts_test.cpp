// What a silent run of the installer program says when it fails: the real
// reason the log knows, on the standard error, and the log file of the run.
#include "tests/installer/installer_runs.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/small_tmpfs.h"
#include "tests/support/temp_tree.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <signal.h>

namespace ZolvaInstaller::Testing {
namespace silent_failure_texts_test {
namespace {

using namespace OfflineProduct;

class SilentFailureTexts : public ::testing::Test {
protected:
    SilentFailureTexts() { ServePackageFolder(server, package); }

    QStringList InstallArguments() const
    {
        return runs.ActionArguments("install", productId, productVersion, installDir);
    }

    QStringList Installed() const { return FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")); }

    static std::string Told(const TestRunResult& run)
    {
        return (run.standardOutput + "\n--- standard error ---\n" + run.standardError).toStdString();
    }

    // The installer log file a failed run names on its standard error.
    static QString NamedInstallerLog(const QString& standardError)
    {
        const QRegularExpression line("The installer's log file of this run is '([^\\n]*)'\\.");
        return line.match(standardError).captured(1);
    }

    HttpTestServer server;
    TestPackage package{Description(server.Url(""))};
    SilentInstallerRuns runs{package};
    QString installDir = QDir(package.Root()).filePath("install");
};

// A back end that is not executable any more (mode 0644, as on a noexec
// mount) is not started: the user reads why and that nothing was undone,
// and the installed product stays as it was.
TEST_F(SilentFailureTexts, ARefusedBackEndIsNamedWithItsReasonAndWhatStaysInstalled)
{
    const SilentRunResult install = runs.Run(InstallArguments());
    ASSERT_EQ(install.exitCode, 0) << Told(install);
    ASSERT_TRUE(AwaitSelfRemovals({install.logFolder}));
    const QStringList before = Installed();

    QStringList programs;
    for (QDirIterator it(package.Root(), {"stowkeeper"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        programs << it.next();
    }
    ASSERT_FALSE(programs.isEmpty());
    for (const QString& program : programs) {
        ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                       QFile::ReadOther));
    }

    const SilentRunResult repair = runs.Run(runs.ActionArguments("repair", productId, productVersion));
    EXPECT_EQ(repair.exitCode, 1) << Told(repair);
    EXPECT_TRUE(repair.standardError.contains("was not started: it is not executable. This step changed nothing; what "
                                              "is installed stays installed."))
        << Told(repair) << QString(ReadFile(repair.mainLog)).split("\n").filter(QRegularExpression("ERROR|WARN")).join("\n").toStdString();
    EXPECT_EQ(Installed(), before);
    const QString log = NamedInstallerLog(repair.standardError);
    EXPECT_EQ(log, repair.mainLog) << Told(repair);
    AwaitSelfRemovals({repair.logFolder});
}

// The logs go to a --log-dir on another file system than the temporary
// folder the early log starts in; the failure names the file it wrote there.
TEST_F(SilentFailureTexts, LogsReachALogFolderOnAnotherFileSystemAndTheFailureNamesItsFile)
{
    SmallTmpfs other(8192);
    if (!other.IsMounted()) {
        GTEST_SKIP() << "no file system of its own can be mounted here";
    }
    const QString logs = other.Path() + "/logs";
    QProcessEnvironment environment = runs.Environment();
    environment.insert("USER", RunUserOf(package));
    // Refused for the missing licence word: an early failure.
    const TestRunResult run = package.RunInstaller(
        {"--silent", "--action", "install", "--product-id", productId, "--product-ver", productVersion,
         "--package-path", package.PackageFolder(), "--log-dir", logs},
        environment);
    RemoveDefaultLogFolder(package);
    EXPECT_EQ(run.exitCode, 3) << Told(run);
    const QString log = NamedInstallerLog(run.standardError);
    EXPECT_TRUE(log.startsWith(logs + "/")) << Told(run);
    EXPECT_TRUE(QFileInfo(log).isFile()) << Told(run);
    EXPECT_FALSE(ReadFile(log).contains("Failed to move log file")) << ReadFile(log).toStdString();
    EXPECT_TRUE(run.standardError.contains("The log files are in " + logs)) << Told(run);
}

// Without --product-ver the one version the package holds is installed.
TEST_F(SilentFailureTexts, WithoutTheVersionTheOneVersionThereIsIsTaken)
{
    QStringList arguments = InstallArguments();
    const qsizetype at = arguments.indexOf("--product-ver");
    ASSERT_GE(at, 0);
    arguments.remove(at, 2);
    const SilentRunResult install = runs.Run(arguments);
    EXPECT_EQ(install.exitCode, 0) << Told(install);
    EXPECT_FALSE(install.standardError.contains("was not found")) << Told(install);
    EXPECT_EQ(Installed(), InstalledNames({coreId, docsId, pluginsId}));
    AwaitSelfRemovals({install.logFolder});
}

// A folder that cannot be created is said to be so, and why; not that it
// is not a directory.
TEST_F(SilentFailureTexts, AnInstallationFolderThatCannotBeCreatedIsToldWithTheReason)
{
    const QString file = QDir(package.Root()).filePath("a-file");
    WriteFileAt(file, "in the way\n");
    installDir = file + "/studio";
    const SilentRunResult install = runs.Run(InstallArguments());
    EXPECT_EQ(install.exitCode, 1) << Told(install);
    EXPECT_TRUE(install.standardError.contains(
        QString("The installation directory '%1' cannot be created: '%2' is a file, not a folder.").arg(installDir, file)))
        << Told(install);
    EXPECT_FALSE(install.standardError.contains("it is not a directory")) << Told(install);
}

// A download that fails names the address that was asked, after
// --download-url-replacement, not the one of the manifest.
TEST_F(SilentFailureTexts, AFailedDownloadNamesTheAddressThatWasAsked)
{
    RemovePayloadsFromPackage(package);
    const QString from = server.Url("/package");
    const QString to = server.Url("/mirror");
    QStringList arguments = InstallArguments();
    arguments << "--download-url-replacement" << from + "*" + to;
    const SilentRunResult install = runs.Run(arguments);
    EXPECT_EQ(install.exitCode, 1) << Told(install);
    EXPECT_TRUE(install.standardError.contains(to + "/")) << Told(install);
    EXPECT_FALSE(install.standardError.contains(from + "/")) << Told(install);
    EXPECT_EQ(Installed(), QStringList());
}

// A server that refuses once: the retry is shown with its number and its
// wait, and the install then completes.
TEST_F(SilentFailureTexts, ARetryOfADownloadIsShownWithItsWait)
{
    RemovePayloadsFromPackage(package);
    server.AddFault(("/package/" + package.PayloadUrlPath(docsId, "docs.tgz")).toUtf8(),
                    HttpFault::Make(HttpFault::Kind::Status).ForMethod("GET").Times(1));
    const SilentRunResult install = runs.Run(InstallArguments());
    EXPECT_EQ(install.exitCode, 0) << Told(install);
    EXPECT_TRUE(QRegularExpression("The download of docs\\.tgz failed: try 2 of \\d+ in \\d+ s\\.")
                    .match(install.standardOutput)
                    .hasMatch())
        << Told(install);
    // Why, told as it happened although the install then completed: the
    // server's answer.
    EXPECT_TRUE(QRegularExpression("The download from [^\\n]+ failed: [^\\n]*500[^\\n]*\\n")
                    .match(install.standardError)
                    .hasMatch())
        << Told(install);
    EXPECT_EQ(Installed(), InstalledNames({coreId, docsId, pluginsId}));
    AwaitSelfRemovals({install.logFolder});
}

// A server that sends no headers: while it is waited for the console says
// for what (the payload and the server), and Ctrl-C then ends the run
// without waiting for the stalled transfer's time-out.
TEST_F(SilentFailureTexts, AStalledServerIsNamedWhileWaitedForAndCtrlCEndsTheRun)
{
    RemovePayloadsFromPackage(package);
    server.AddFault(("/package/" + package.PayloadUrlPath(docsId, "docs.tgz")).toUtf8(),
                    HttpFault::Make(HttpFault::Kind::StallBeforeHeaders).ForMethod("GET"));
    runs.RunInOwnProcessGroup();
    QString logs;
    const std::unique_ptr<QProcess> installer = runs.Start(InstallArguments(), logs);
    ASSERT_TRUE(installer->waitForStarted());
    QByteArray seen;
    const QRegularExpression waiting("Waiting for [^ ]+ to send package/[^ ]*/docs\\.tgz\\.\\.\\.");
    WaitUntil(
        [&] {
            installer->waitForReadyRead(100);
            seen += installer->readAllStandardOutput();
            return waiting.match(QString::fromUtf8(seen)).hasMatch() || installer->state() == QProcess::NotRunning;
        },
        60000);
    ASSERT_TRUE(waiting.match(QString::fromUtf8(seen)).hasMatch()) << seen.toStdString();
    EXPECT_FALSE(seen.contains("no data arrived")) << "told before the transfer gave up: " << seen.toStdString();

    ASSERT_EQ(::kill(-static_cast<pid_t>(installer->processId()), SIGINT), 0);
    // Well below the transfer's own time-out of no data.
    const TestRunResult run = FinishRun(*installer, 20000);
    const std::string told = seen.toStdString() + Told(run);
    EXPECT_FALSE(run.crashed) << "the run waited for the stalled transfer: " << told;
    EXPECT_EQ(run.exitCode, 2) << told;
    EXPECT_EQ(Installed(), QStringList()) << told;
    AwaitSelfRemovals({logs});
}

// After "all", an id written with "-" is taken and leaves nothing out: the
// run installs every component and says that this one was not left out.
TEST_F(SilentFailureTexts, AnIdWithMinusAfterAllIsToldThatItLeavesNothingOut)
{
    QStringList arguments = InstallArguments();
    arguments << "--components" << "all:-" + samplesId;
    const SilentRunResult install = runs.Run(arguments);
    EXPECT_EQ(install.exitCode, 0) << Told(install);
    EXPECT_TRUE(install.standardOutput.contains(QString("Not left out: %1. After all or default, an id written with "
                                                        "\"-\" leaves no component out")
                                                    .arg(samplesId)))
        << Told(install);
    EXPECT_EQ(Installed(), InstalledNames(componentIds));
    AwaitSelfRemovals({install.logFolder});
}

} // namespace
} // namespace silent_failure_texts_test
} // namespace ZolvaInstaller::Testing
