// The real installer run as root with a log folder that does not exist yet,
// in a folder of another user's: once the run has checked the folder, that
// user puts a link to a folder of root's in its place. No log of root's
// goes there.
#include "tests/installer/installer_runs.h"
#include "tests/support/log_test_support.h"
#include "tests/support/privileges.h"
#include "tests/support/process_state.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_package.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::Testing {
namespace {

constexpr unsigned otherUser = 47019;

TEST(InstallerLogFolderAsRoot, AFolderOnTheWaySwappedAfterTheCheckGetsNoLog)
{
    if (!IsRoot()) {
        GTEST_SKIP() << "needs root to act as another user";
    }
    const TestPackage package(WithInstaller());
    const TempTree shared;
    ::chmod(QFile::encodeName(shared.Path()).constData(), 0755);
    const QString home = shared.MakeDir("user-home");
    ASSERT_EQ(::chown(QFile::encodeName(home).constData(), otherUser, otherUser), 0);
    const QString logs = QDir(home).filePath("logs");
    const QString rootsFolder = shared.MakeDir("roots-folder");
    ::chmod(QFile::encodeName(rootsFolder).constData(), 0700);

    QProcessEnvironment environment = package.InstallerEnvironment();
    environment.insert("USER", RunUserOf(package));
    environment.insert("LD_PRELOAD", environment.value("LD_PRELOAD") + " " + ZOLVA_FAULT_SHIM_LIBRARY);
    // Stopped once the folder is taken, before the log moves there.
    environment.insert("ZOLVA_FAULT_TEXT", "Move log files to the path provided by user");
    environment.insert("ZOLVA_FAULT_KILL_AT", "1");
    environment.insert("ZOLVA_FAULT_STOP", "1");
    QProcess installer;
    installer.setProcessEnvironment(environment);
    installer.start(package.InstallerProgram(), {"--help", "--log-dir", logs});
    ASSERT_TRUE(installer.waitForStarted(60000));
    // A run that refuses the folder never gets there.
    if (WaitUntilStopped(installer)) {
        const int swapped = SwapFolderForLink(otherUser, QFile::encodeName(logs).toStdString(),
                                              QFile::encodeName(rootsFolder).toStdString());
        ::kill(pid_t(installer.processId()), SIGCONT);
        EXPECT_EQ(swapped, 0);
    }
    const TestRunResult result = FinishRun(installer);
    RemoveDefaultLogFolder(package);

    EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    EXPECT_EQ(QDir(rootsFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList())
        << "no log in root's folder";
    EXPECT_EQ(QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList())
        << "nothing made in the user's folder";
}

} // namespace
} // namespace ZolvaInstaller::Testing
