// A product whose folder has no id (it is recorded under its path) and a
// component shared by two parents: the directory and installed filters must
// keep the shared component in the product's folder and find it installed
// there, also when the pipeline runs again on the same graph.
#include "installclient/engine/filters/installation_directory_filter.h"
#include "installclient/engine/filters/installed_filter.h"
#include "installclient/engine/graph_state.h"
#include "tests/installclient/engine/cache_database_filter_test.h"

#include <gtest/gtest.h>

namespace ZolvaInstaller::InstallClient {
namespace {

using namespace Testing;

class UnnamedFolderInstalledStateTest : public CacheDatabaseFilterTest {
protected:
    void SetUp() override
    {
        CacheDatabaseFilterTest::SetUp();
        package.Manifest("P").SetInstallationDirectory(DirectoryRecord({}, "/opt/tools"));
        const StowkeeperCommon::DB::Product product = MakeProduct("P", "1");
        const StowkeeperCommon::DB::InstallDir folder = MakeDir({}, "/opt/tools");
        const StowkeeperCommon::DB::PackageRecord owner = MakePackage("zolva.package", "1");
        database->PutProduct(product, folder, owner);
        for (const char* name : {"A", "B", "C"}) {
            database->PutComponent(MakeComponent(name, "1", "", "component"), product, folder, owner);
        }
    }
    // As a pipeline does: from the built state, the records kept.
    void RunFilters()
    {
        ResetGraphState(&graph);
        InstallationDirectoryFilter(&graph).Execute();
        InstalledFilter(&graph, Core::InstallMode::Modify, database.get()).Execute();
    }

    // C is reached from A and from B.
    MemoryGraph package{"P(product): A req; B req\nA: C req\nB: C req"};
    ComponentGraph graph = Built(package);
};

TEST_F(UnnamedFolderInstalledStateTest, SharedComponentStaysInTheProductsFolderAndIsFoundInstalled)
{
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        RunFilters();
        for (const char* name : {"P", "A", "B", "C"}) {
            SCOPED_TRACE(name);
            const DataModel::InstallationDirectory record = package.Manifest(name).GetInstallationDirectory();
            EXPECT_EQ(record.GetId(), "");
            EXPECT_EQ(record.GetPath().GetCurrent(), "/opt/tools");
            EXPECT_TRUE(package.Node(name)->IsInstalled());
        }
    }
}

TEST_F(UnnamedFolderInstalledStateTest, ChildWithItsOwnPathStillGetsItsOwnId)
{
    // Only a path the child declares itself makes a folder of its own; the
    // path it took over from a parent does not.
    package.Manifest("B").SetInstallationDirectory(DirectoryRecord({}, "/opt/b"));
    RunFilters();
    EXPECT_EQ(package.Manifest("B").GetInstallationDirectory().GetId(),
              GeneratedDirectoryId(package.Manifest("B").GetObjectId()));
    EXPECT_EQ(package.Manifest("C").GetInstallationDirectory().GetId(), "");
    EXPECT_EQ(package.Manifest("C").GetInstallationDirectory().GetPath().GetCurrent(), "/opt/tools");
    EXPECT_TRUE(package.Node("C")->IsInstalled());
    EXPECT_FALSE(package.Node("B")->IsInstalled()) << "B is recorded in the product's folder, not in its own";
}

} // namespace
} // namespace ZolvaInstaller::InstallClient
