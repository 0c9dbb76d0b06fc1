// A program a package runs after its installation that mounts a folder of
// the user's over a folder the installation made (a bind mount), run by the
// real installer and back end as root. The removal removes only what the
// installation made: the user's files the mount shows at the installed
// files' names stay, and a removal run once the mount is gone takes
// everything of the product.
#include "tests/installer/installer_runs.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <sys/mount.h>

namespace ZolvaInstaller::Testing {
namespace programs_beyond_their_product_test {
namespace {

using namespace OfflineProduct;

class MountingProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The user's folder holds a file of the name the core installs in
        // share/studio, one of its own and an empty folder.
        outside.WriteFile("mine/readme.txt", "the user's readme\n");
        outside.WriteFile("mine/notes.txt", "the user's notes\n");
        QDir().mkpath(outside.Join("mine/empty"));
        const QByteArray probe = QFile::encodeName(outside.Join("probe"));
        QDir().mkpath(outside.Join("probe"));
        if (::mount(QFile::encodeName(outside.Join("mine")).constData(), probe.constData(), nullptr, MS_BIND,
                    nullptr) != 0) {
            GTEST_SKIP() << "no bind mounts here (the test needs root)";
        }
        ::umount2(probe.constData(), MNT_DETACH);
    }

    void TearDown() override { Unmount(); }

    // The product whose core's program mounts the user's folder over
    // share/studio and ends with `exitCode`.
    void UseProgramEndingWith(int exitCode)
    {
        const QByteArray body = QString("mount --bind '%1' share/studio || exit 7\nexit %2\n")
                                    .arg(outside.Join("mine"))
                                    .arg(exitCode)
                                    .toUtf8();
        package = std::make_unique<TestPackage>(WithCorePostInstallProgram(server.Url(""), "after.sh", body));
        ServePackageFolder(server, *package);
        runs = std::make_unique<SilentInstallerRuns>(*package);
    }

    SilentRunResult Install() const
    {
        return runs->Run(runs->ActionArguments("install", productId, productVersion, installDir));
    }

    SilentRunResult Remove() const { return runs->Run(runs->ActionArguments("remove", productId, productVersion)); }

    void Unmount() const { ::umount2(QFile::encodeName(installDir + "/share/studio").constData(), MNT_DETACH); }

    QStringList Installed() const { return FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")); }

    void ExpectTheUsersFilesKept() const
    {
        EXPECT_EQ(FilesBelow(outside.Join("mine")), QStringList({"notes.txt", "readme.txt"}));
        EXPECT_EQ(ReadFile(outside.Join("mine/readme.txt")), "the user's readme\n");
        EXPECT_TRUE(QFileInfo(outside.Join("mine/empty")).isDir()) << "the user's empty folder was removed";
    }

    HttpTestServer server;
    TempTree outside;
    std::unique_ptr<TestPackage> package;
    std::unique_ptr<SilentInstallerRuns> runs;
    QString installDir = outside.Join("install");
};

TEST_F(MountingProgram, TheRemovalLeavesTheUsersFilesAndCompletesOnceTheMountIsGone)
{
    UseProgramEndingWith(0);
    const SilentRunResult install = Install();
    ASSERT_EQ(install.exitCode, 0) << Described(install);
    ASSERT_TRUE(Installed().contains("share/studio/notes.txt")) << "the program did not mount the folder";

    const SilentRunResult remove = Remove();
    EXPECT_EQ(remove.exitCode, 1) << Described(remove);
    EXPECT_TRUE(remove.standardError.contains(installDir + "/share/studio/readme.txt")) << Described(remove);
    EXPECT_TRUE(BackEndLogText(remove.logFolder).contains("something is mounted on a folder on its way"))
        << "the log does not say why the file stays";
    ExpectTheUsersFilesKept();

    Unmount();
    const SilentRunResult again = Remove();
    EXPECT_EQ(again.exitCode, 0) << Described(again);
    EXPECT_EQ(Installed(), QStringList()) << Described(again);
    ExpectTheUsersFilesKept();
    EXPECT_TRUE(RunningBackEnds(*package).isEmpty());
}

}  // namespace
}  // namespace programs_beyond_their_product_test
}  // namespace ZolvaInstaller::Testing
