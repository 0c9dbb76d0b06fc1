// Root installs from an offline package folder that another user owns and
// that lacks its payloads, a prerequisite checker among them which only the
// server has ("preDownload"): the checker is fetched into a folder of root's
// own and runs from there. The user's folder is left exactly as it was: no
// file of root's is left in it, and a file of the user's at the checker's
// name is neither replaced nor run. What the product keeps of the fetched
// checker is the fetched copy, and the files of the package the checker is
// given as parameters lie beside it, checked copies of the user's.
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

// The checker is also one the product keeps ("cache"): what the installer
// cache keeps of it is the fetched copy, so a later repair finds it there
// and needs no server.
TEST(DownloadedCheckerTheProductKeeps, IsKeptFromWhereItWasFetchedAndALaterRepairNeedsNoServer)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "the case is root's";
    }
    TempTree outside;
    const QString ranMark = QDir(outside.Path()).filePath("checker-ran");
    const QByteArray body = QString("echo ran >> '%1'\nexit 0\n").arg(ranMark).toUtf8();
    HttpTestServer server;
    TestPackageDescription description = WithCoreChecker(server.Url(""), body);
    for (TestUnifiedPackage& unit : description.packages) {
        for (TestPayload& payload : unit.payloads) {
            payload.preDownload = payload.cache = payload.fileName == "check.sh";
        }
    }
    TestPackage package(description);
    ServePackageFolder(server, package);
    ASSERT_TRUE(QFile::remove(package.PayloadPath(coreId, "check.sh")));
    ASSERT_EQ(QProcess::execute("chown", {"-R", QString("%1:%1").arg(packageOwner), package.PackageFolder()}), 0);
    const TreeSnapshot before = SnapshotTree(package.PackageFolder());

    SilentInstallerRuns runs(package);
    const QString installDir = QDir(package.Root()).filePath("install");
    const SilentRunResult install = runs.Run(runs.ActionArguments("install", productId, productVersion, installDir));
    ASSERT_EQ(install.exitCode, 0) << Described(install);
    EXPECT_EQ(ReadFile(ranMark), "ran\n") << Described(install);
    EXPECT_FALSE(QString::fromUtf8(ReadFile(install.mainLog)).contains("cannot be cached"))
        << Described(install);
    EXPECT_EQ(SnapshotTree(package.PackageFolder()), before) << "the user's folder is only read";

    server.StopListening();
    const QString deleted = QDir(installDir).filePath("share/doc/studio/guide.txt");
    ASSERT_TRUE(QFile::remove(deleted));
    const SilentRunResult repair = runs.Run(runs.ActionArguments("repair", productId, productVersion));
    EXPECT_EQ(repair.exitCode, 0) << Described(repair);
    EXPECT_TRUE(QFileInfo(deleted).isFile()) << Described(repair);
    EXPECT_EQ(SnapshotTree(package.PackageFolder()), before);
}

// The fetched checker is given a file of the package as its parameter, one
// the user's folder holds (no "preDownload" payload): it reads the checked
// copy taken along beside it, and the user's folder stays as it was.
TEST(DownloadedCheckerOfAnotherUserWithAParameterFile, ReadsTheCopyTakenAlongBesideIt)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "the case is root's";
    }
    TempTree outside;
    const QString readMark = QDir(outside.Path()).filePath("checker-read");
    HttpTestServer server;
    TestPackageDescription description =
        WithCoreChecker(server.Url(""), QString("cat \"$1\" > '%1'\nexit 0\n").arg(readMark).toUtf8());
    for (TestUnifiedPackage& unit : description.packages) {
        if (unit.id != coreId) {
            continue;
        }
        for (TestPayload& payload : unit.payloads) {
            payload.preDownload = payload.fileName == "check.sh";
        }
        unit.payloads.append(TestPayload::Plain("settings.txt", "the package's settings\n"));
        unit.extraMembers["preRequisites"] =
            R"({"custom": [{"fileName": "[Payload]/check.sh", "parameters": ["[Payload]/settings.txt"],
                            "executeAtMode": ["install"], "executeAtSequence": ["before-install"],
                            "ids": [{"id": "zolva.studio.core.checked", "type": "critical"}]}]})";
    }
    TestPackage package(description);
    ServePackageFolder(server, package);
    ASSERT_TRUE(QFile::remove(package.PayloadPath(coreId, "check.sh")));
    ASSERT_EQ(QProcess::execute("chown", {"-R", QString("%1:%1").arg(packageOwner), package.PackageFolder()}), 0);
    const TreeSnapshot before = SnapshotTree(package.PackageFolder());

    SilentInstallerRuns runs(package);
    const QString installDir = QDir(package.Root()).filePath("install");
    const SilentRunResult install = runs.Run(runs.ActionArguments("install", productId, productVersion, installDir));
    EXPECT_EQ(install.exitCode, 0) << Described(install);
    EXPECT_EQ(ReadFile(readMark), "the package's settings\n") << Described(install);
    EXPECT_EQ(SnapshotTree(package.PackageFolder()), before) << "the user's folder is only read";
    EXPECT_EQ(NotOwnedBy(package.PackageFolder(), packageOwner), QStringList());
    EXPECT_EQ(FilesBelow(install.logFolder).filter(QRegularExpression("(check\\.sh|settings\\.txt)$")),
              QStringList())
        << Described(install);
}

INSTANTIATE_TEST_SUITE_P(
    Copies, DownloadedCheckerOfAnotherUser,
    ::testing::Values(UsersCopy{"Missing", {}}, UsersCopy{"AFileOfTheUsersInItsPlace", "#!/bin/sh\nexit 0\n"}),
    [](const ::testing::TestParamInfo<UsersCopy>& info) { return std::string(info.param.name); });

} // namespace
} // namespace downloaded_checker_of_another_user_test
} // namespace ZolvaInstaller::Testing
