// Root installs from an offline package folder that another user owns and
// that lacks its payloads, a prerequisite checker among them which only the
// server has ("preDownload"): the checker is fetched into a folder of root's
// own and runs from there. The user's folder is left exactly as it was: no
// file of root's is left in it, and a file of the user's at the checker's
// name is neither replaced nor run.
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <unistd.h>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {
namespace downloaded_checker_of_another_user_test {
namespace {

using namespace OfflineProduct;

// "nobody"
constexpr unsigned packageOwner = 65534;

struct UsersCopy {
    const char* name;
    // The user's own file where the package lists the checker; none: the
    // checker is missing.
    QByteArray usersChecker;
};

class DownloadedCheckerOfAnotherUser : public ::testing::TestWithParam<UsersCopy> {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "the case is root's";
        }
    }
};

TEST_P(DownloadedCheckerOfAnotherUser, IsFetchedIntoRootsOwnFolderAndTheUsersFolderStaysAsItWas)
{
    TempTree outside;
    const QString ranMark = QDir(outside.Path()).filePath("checker-ran");
    HttpTestServer server;
    TestPackageDescription description =
        WithCoreChecker(server.Url(""), QString("echo \"$0\" > '%1'\nexit 0\n").arg(ranMark).toUtf8());
    for (TestUnifiedPackage& unit : description.packages) {
        for (TestPayload& payload : unit.payloads) {
            payload.preDownload = payload.fileName == "check.sh";
        }
    }
    TestPackage package(description);
    ServePackageFolder(server, package);
    RemovePayloadsFromPackage(package);
    const QString checkerInPackage = package.PayloadPath(coreId, "check.sh");
    if (!GetParam().usersChecker.isEmpty()) {
        WriteFileAt(checkerInPackage, GetParam().usersChecker);
    }
    ASSERT_EQ(QProcess::execute("chown", {"-R", QString("%1:%1").arg(packageOwner), package.PackageFolder()}), 0);
    const TreeSnapshot before = SnapshotTree(package.PackageFolder());

    SilentInstallerRuns runs(package);
    const QString installDir = QDir(package.Root()).filePath("install");
    const SilentRunResult install = runs.Run(runs.ActionArguments("install", productId, productVersion, installDir));
    ASSERT_EQ(install.exitCode, 0) << Described(install);
    EXPECT_EQ(FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")),
              InstalledNames({coreId, docsId, pluginsId}));
    // The listed checker ran (the user's file, were it run, writes nothing).
    EXPECT_TRUE(QFileInfo(ranMark).isFile()) << Described(install);
    EXPECT_EQ(SnapshotTree(package.PackageFolder()), before) << "the user's folder is only read";
    EXPECT_EQ(NotOwnedBy(package.PackageFolder(), packageOwner), QStringList());
    if (!GetParam().usersChecker.isEmpty()) {
        EXPECT_EQ(ReadFile(checkerInPackage), GetParam().usersChecker);
    }
    // Nor is the fetched checker left behind in root's folders.
    EXPECT_EQ(FilesBelow(install.logFolder).filter(QRegularExpression("check\\.sh$")), QStringList())
        << Described(install);
}

INSTANTIATE_TEST_SUITE_P(
    Copies, DownloadedCheckerOfAnotherUser,
    ::testing::Values(UsersCopy{"Missing", {}}, UsersCopy{"AFileOfTheUsersInItsPlace", "#!/bin/sh\nexit 0\n"}),
    [](const ::testing::TestParamInfo<UsersCopy>& info) { return std::string(info.param.name); });

} // namespace
} // namespace downloaded_checker_of_another_user_test
} // namespace ZolvaInstaller::Testing
