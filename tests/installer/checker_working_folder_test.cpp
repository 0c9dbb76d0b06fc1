// Where a package's prerequisite checker works, run by the real installer:
// in an empty folder of the run's own, not in the folder the user started
// the installer from. A checker that writes a scratch file by a relative
// name leaves the user's file of that name as it was, and its folder goes
// with the check.
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {
namespace checker_working_folder_test {
namespace {

using namespace OfflineProduct;

TEST(CheckerWorkingFolder, AScratchFileOfTheCheckerLeavesTheUsersFileOfItsNameAndGoesWithTheCheck)
{
    TempTree outside;
    HttpTestServer server;
    const QString seen = outside.Join("seen");
    const QByteArray body =
        QString("pwd > '%1'\necho \"the checker's scratch\" > result.txt\nexit 0\n").arg(seen).toUtf8();
    TestPackage package(WithCoreChecker(server.Url(""), body));
    ServePackageFolder(server, package);
    SilentInstallerRuns runs(package);
    // The runs start in the package's folder, the user's current folder here.
    const QString usersFile = QDir(package.Root()).filePath("result.txt");
    WriteFileAt(usersFile, "the user's result\n");

    const SilentRunResult install =
        runs.Run(runs.ActionArguments("install", productId, productVersion, outside.Join("install")));

    EXPECT_EQ(install.exitCode, 0) << Described(install);
    EXPECT_EQ(ReadFile(usersFile), "the user's result\n");
    const QString workedIn = QString::fromUtf8(ReadFile(seen)).trimmed();
    ASSERT_FALSE(workedIn.isEmpty()) << "the checker did not run";
    EXPECT_NE(QFileInfo(workedIn).canonicalFilePath(), QFileInfo(package.Root()).canonicalFilePath());
    EXPECT_FALSE(QFileInfo::exists(workedIn)) << "the checker's folder stays: " << workedIn.toStdString();
}

}  // namespace
}  // namespace checker_working_folder_test
}  // namespace ZolvaInstaller::Testing
