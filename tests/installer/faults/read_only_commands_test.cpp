// A repair, a modification and a removal of an installed product whose
// installation folder is on a volume mounted read-only: the run fails and
// says the volume is read-only, nothing installed is lost or unregistered,
// and once the folder can be written again the same command succeeds.
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/read_only_folder.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

namespace ZolvaInstaller::Testing {
namespace read_only_commands_test {
namespace {

using namespace OfflineProduct;

// Each test starts from its own completed install and goes through the same steps: mount the
// folder read-only, record the tree and the component rows, run a command that must fail, compare
// both records, then unmount and run the same command again.
class ReadOnlyCommands : public ::testing::Test {
protected:
    // The body runs after every member is initialised, so the server and the package both exist
    // here.
    ReadOnlyCommands() { ServePackageFolder(server, package); }

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works on a
        // half-installed product.
        const SilentRunResult installed = runs.Run(runs.ActionArguments("install", productId, productVersion, installDir));
        ASSERT_EQ(installed.exitCode, 0) << Described(installed);
    }

    // Mounts the installation folder read-only (for root too) until
    // Writable().
    void ReadOnly()
    {
        readOnly = std::make_unique<ReadOnlyFolder>(installDir);
        if (!readOnly->IsReadOnly()) {
            // GTEST_SKIP returns from this helper only. The calling test goes on, so each one must
            // check IsSkipped() right after ReadOnly() and return.
            GTEST_SKIP() << "the folder cannot be made read-only here";
        }
    }
    void Writable() { readOnly.reset(); }

    // Sorted by id, so that two lists compare equal whatever order the rows were stored in.
    QStringList Registered() const
    {
        return SqliteRows(RunDatabaseFile(package), "SELECT id FROM component ORDER BY id");
    }

    SilentRunResult Run(const char* action) const
    {
        return runs.Run(runs.ActionArguments(action, productId, productVersion));
    }

    QString VolumeReadOnly() const { return "the volume mounted at '" + installDir + "' is read-only"; }

    // Members are initialised in this order and depend on it: the package description takes the
    // server's URL, and the runs and the installation folder take the package.
    HttpTestServer server;
    TestPackage package{Description(server.Url(""))};
    SilentInstallerRuns runs{package};
    QString installDir = QDir(package.Root()).filePath("install");
    // Declared last and so destroyed first: a test that ends early still gives up the read-only
    // mount before the package goes.
    std::unique_ptr<ReadOnlyFolder> readOnly;
};

TEST_F(ReadOnlyCommands, ARepairSaysTheVolumeIsReadOnlyAndSucceedsOnceItIsWritable)
{
    // Gives the repair something to restore. It has to come before the mount, which would refuse
    // the removal.
    ASSERT_TRUE(QFile::remove(QDir(installDir).filePath("bin/studio")));
    ReadOnly();
    if (IsSkipped()) {
        return;
    }
    // Taken after the file was deleted, so the failed repair must leave exactly the damaged tree,
    // with bin/studio still missing.
    const TreeSnapshot before = SnapshotTree(installDir);
    const QStringList rows = Registered();

    const SilentRunResult failed = Run("repair");
    EXPECT_EQ(failed.exitCode, 1) << Described(failed);
    EXPECT_TRUE(failed.standardError.contains(VolumeReadOnly())) << Described(failed);
    EXPECT_EQ(SnapshotTree(installDir), before);
    EXPECT_EQ(Registered(), rows);

    Writable();
    const SilentRunResult repaired = Run("repair");
    EXPECT_EQ(repaired.exitCode, 0) << Described(repaired);
    EXPECT_EQ(ReadFile(QDir(installDir).filePath("bin/studio")), InstalledFiles(coreId).value("bin/studio"));
}

TEST_F(ReadOnlyCommands, ARemovalSaysTheVolumeIsReadOnlyKeepsTheProductAndSucceedsOnceItIsWritable)
{
    ReadOnly();
    if (IsSkipped()) {
        return;
    }
    const TreeSnapshot before = SnapshotTree(installDir);
    const QStringList rows = Registered();

    const SilentRunResult failed = Run("remove");
    EXPECT_EQ(failed.exitCode, 1) << Described(failed);
    EXPECT_TRUE(failed.standardError.contains(VolumeReadOnly())) << Described(failed);
    EXPECT_EQ(SnapshotTree(installDir), before) << "nothing could be removed";
    EXPECT_EQ(Registered(), rows);

    Writable();
    const SilentRunResult removed = Run("remove");
    EXPECT_EQ(removed.exitCode, 0) << Described(removed);
    EXPECT_EQ(Registered(), QStringList());
    // The folder itself must go, not just its files; on failure the message lists what is left in
    // it.
    EXPECT_FALSE(QFileInfo::exists(installDir)) << FilesBelow(installDir).join(' ').toStdString();
}

// Refused by the check of the folder before anything is done, saying the
// file system is read-only.
TEST_F(ReadOnlyCommands, AModificationIsRefusedNamingTheFolderAndAddsOnceItIsWritable)
{
    // The list names the components to keep as well as the new one, samplesId, joined by colons
    // into a single argument. Both runs below use the same arguments.
    const QStringList withSamples = runs.ActionArguments("modify", productId, productVersion) +
                                    QStringList{"--components", QStringList{coreId, docsId, pluginsId, samplesId}.join(':')};
    ReadOnly();
    if (IsSkipped()) {
        return;
    }
    const TreeSnapshot before = SnapshotTree(installDir);
    const QStringList rows = Registered();

    const SilentRunResult refused = runs.Run(withSamples);
    EXPECT_EQ(refused.exitCode, 1) << Described(refused);
    EXPECT_TRUE(refused.standardError.contains("The folder '" + installDir +
                                               "' lies on a file system that is mounted read-only"))
        << Described(refused);
    EXPECT_EQ(SnapshotTree(installDir), before);
    EXPECT_EQ(Registered(), rows);

    Writable();
    const SilentRunResult added = runs.Run(withSamples);
    EXPECT_EQ(added.exitCode, 0) << Described(added);
    // The pattern drops names that begin with logs/ and keeps the rest: bin/studio stays in the
    // list, logs/a.txt would not.
    EXPECT_EQ(FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")),
              InstalledNames({coreId, docsId, pluginsId, samplesId}));
}

} // namespace
} // namespace read_only_commands_test
} // namespace ZolvaInstaller::Testing
