// The folder a product update is unpacked into is one the run makes anew in
// its log folder: whatever lies there already stays as it is, and the folder
// of a run killed while it unpacked goes with the next run there.
#include "tests/installer/update_channel_package.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_update_site.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {
namespace update_folder_of_killed_run_test {
namespace {

using namespace OfflineProduct;

// The folders below `logFolder` the update was unpacked into.
QStringList UpdateFolders(const QString& logFolder)
{
    return QDir(logFolder).entryList({"update??????"}, QDir::Dirs | QDir::NoDotAndDotDot);
}

class UpdateFolderOfARun : public ::testing::Test {
protected:
    UpdateFolderOfARun() { ServePackageFolder(server, package); }

    void SetUp() override
    {
        const SilentRunResult installed = runs.Run(runs.ActionArguments("install", productId, productVersion, installDir));
        ASSERT_EQ(installed.exitCode, 0) << Described(installed);
        installLogFolder = installed.logFolder;
        // The bootstrapper only notes that it ran.
        const QByteArray script = QString("#!/bin/sh\necho ran > '%1.part' && mv '%1.part' '%1'\n").arg(marker).toUtf8();
        PublishUpdate(site, package, BootstrapperArchive(site, scratch.Path(), script));
    }

    QStringList Update() const { return runs.ActionArguments("update", productId, productVersion); }

    TempTree scratch;
    QString marker = scratch.Join("bootstrapper-ran");
    HttpTestServer server;
    TestUpdateSite site{server};
    TestPackage package{WithUpdateChannel(server)};
    SilentInstallerRuns runs{package};
    QString installDir = QDir(package.Root()).filePath("install");
    QString installLogFolder;
};

// A run killed while it writes the bootstrapper out of the archive leaves
// its folder; the next run in that log folder finds no live run holding it,
// removes it and updates.
TEST_F(UpdateFolderOfARun, KilledAtTheUnpackIsRemovedByTheNextRun)
{
    QProcessEnvironment killed = runs.Environment();
    killed.insert("LD_PRELOAD", killed.value("LD_PRELOAD") + ":" + ZOLVA_FAULT_SHIM_LIBRARY);
    killed.insert("ZOLVA_FAULT_PATH", "/bootstrapper.app/Contents/MacOS/bootstrapper");
    killed.insert("ZOLVA_FAULT_KILL_AT", "1");

    const SilentRunResult cut = runs.Run(Update(), killed);
    ASSERT_TRUE(cut.crashed) << Described(cut);
    const QStringList left = UpdateFolders(cut.logFolder);
    ASSERT_EQ(left.size(), 1) << Described(cut);
    EXPECT_FALSE(QFile::exists(marker));

    const SilentRunResult again = runs.RunIn(cut.logFolder, Update());
    ASSERT_EQ(again.exitCode, 0) << Described(again);
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(marker); }, 120000)) << Described(again);
    EXPECT_EQ(UpdateFolders(cut.logFolder), QStringList()) << Described(again);
    EXPECT_TRUE(ReadFile(again.mainLog)
                    .contains(QString("Removed '%1', left by a run that ended.")
                                  .arg(QDir(cut.logFolder).filePath(left.first()))
                                  .toUtf8()))
        << Described(again);
}

// A folder of the user's at the name the update would once have been
// unpacked into is neither emptied nor removed.
TEST_F(UpdateFolderOfARun, LeavesAFolderOfTheUpdatesNameAlone)
{
    const QString users = QDir(installLogFolder).filePath(productId + ",v=2024.2");
    WriteFileAt(users + "/bootstrapper.app/notes.txt", "the user's");
    const TreeSnapshot before = SnapshotTree(users);

    const SilentRunResult update = runs.RunIn(installLogFolder, Update());
    ASSERT_EQ(update.exitCode, 0) << Described(update);
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(marker); }, 120000)) << Described(update);

    EXPECT_EQ(SnapshotTree(users), before) << Described(update);
    EXPECT_EQ(UpdateFolders(installLogFolder), QStringList()) << Described(update);
}

} // namespace
} // namespace update_folder_of_killed_run_test
} // namespace ZolvaInstaller::Testing
