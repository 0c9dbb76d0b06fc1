/*
 * Runs the installed filter over in-memory graphs against rows written to a cache database.
 * Register writes the rows, Run executes the filter in a given mode, and the tests then read the
 * installed state, folder, lock and selection from the nodes. A row counts for a node when its
 * directory id agrees with the node's manifest and, outside Install mode, when it belongs to the
 * graph's product. Node state stays in the package between runs, so tests that compare modes build
 * a new graph for each.
 */
#include "installclient/engine/filters/installed_filter.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/installclient/engine/cache_database_filter_test.h"
#include "tests/support/graph_generator.h"

#include <gtest/gtest.h>

namespace ZolvaInstaller::InstallClient {
namespace {

using namespace Testing;
using Core::InstallMode;

class InstalledFilterTest : public CacheDatabaseFilterTest {
protected:
    void SetUp() override
    {
        CacheDatabaseFilterTest::SetUp();
        for (const char* name : {"P", "A", "B", "C"}) {
            package.Manifest(name).SetInstallationDirectory(DirectoryRecord("root.dir", "/opt/tools"));
        }
    }
    // Registers `component` (type "component") under `product`, or the
    // product itself when `component` is empty.
    void Register(const QString& component, const QString& product, const QString& dirId = "root.dir",
                  const QString& path = "/opt/x/../tools", const QString& type = "component")
    {
        // Version "1" is also what the notation gives a component without a version, as in
        // 'R,v=1', so these rows fit the nodes of the test graphs.
        const StowkeeperCommon::DB::Product owner = MakeProduct(product, "1");
        if (component.isEmpty()) {
            database->PutProduct(owner, MakeDir(dirId, path), MakePackage("zolva.package", "1"));
        } else {
            database->PutComponent(MakeComponent(component, "1", "", type), owner, MakeDir(dirId, path),
                                   MakePackage("zolva.package", "1"));
        }
    }
    void Run(InstallMode mode)
    {
        InstalledFilter filter(&graph, mode, database.get());
        EXPECT_EQ(filter.GetName(), "InstalledFilter");
        filter.Execute();
        EXPECT_EQ(ExploredCount(package.pool), 0);
    }
    bool Installed(const QString& name) { return package.Node(name)->IsInstalled(); }
    QString InstallDir(const QString& name)
    {
        // An unset variable turns into an empty string here, so a test that must tell unset from
        // empty asks the variables directly.
        return package.Node(name)->metaVariables->GetValue(Core::installDirVariableName, false).toString();
    }

    MemoryGraph package{"P(product): A req; B rec visible\nA: C req"};
    // Built from `package`, so it has to be declared after it: members are initialized in the
    // order of their declaration.
    ComponentGraph graph = Built(package);
};

TEST_F(InstalledFilterTest, ProductRestrictionFollowsTheMode)
{
    // A is recorded under another product only; the root under itself.
    Register("", "P");
    Register("A", "zolva.other");
    struct Case {
        InstallMode mode;
        bool aInstalled;
    };
    // Install accepts a row of whichever product, so A's row under another product is enough. The
    // other three modes look under P alone, where A has no row yet.
    for (const Case& c : QList<Case>{{InstallMode::Install, true}, {InstallMode::Modify, false},
                                     {InstallMode::Repair, false}, {InstallMode::Remove, false}}) {
        SCOPED_TRACE(int(c.mode));
        // Each mode gets new nodes, since a node found installed in the first pass would still say
        // so in the next.
        MemoryGraph fresh{"P(product): A req"};
        fresh.Manifest("P").SetInstallationDirectory(DirectoryRecord("root.dir", "/opt/tools"));
        fresh.Manifest("A").SetInstallationDirectory(DirectoryRecord("root.dir", "/opt/tools"));
        ComponentGraph freshGraph = Built(fresh);
        InstalledFilter(&freshGraph, c.mode, database.get()).Execute();
        EXPECT_TRUE(fresh.Node("P")->IsInstalled()) << "the root is looked up under any product";
        EXPECT_EQ(fresh.Node("A")->IsInstalled(), c.aInstalled);
    }
    // Now A has a row under P as well, and the mode that refused it above accepts it.
    Register("A", "P");
    Run(InstallMode::Modify);
    EXPECT_TRUE(Installed("A"));
}

TEST_F(InstalledFilterTest, InstalledNodesGetTheirFolderAndAreSelected)
{
    Register("", "P");
    Register("A", "P");
    package.Manifest("C").SetInstallationDirectory(DirectoryRecord("empty.dir", "/opt/tools"));
    // The directory id agrees with C's manifest while the path is empty: C is installed, but there
    // is no folder to set or to lock.
    Register("C", "P", "empty.dir", "");
    // B's manifest says "root.dir", so this row with "other.dir" does not make B installed.
    Register("B", "P", "other.dir", "/opt/other");
    Run(InstallMode::Modify);
    EXPECT_TRUE(Installed("P"));
    // The row holds "/opt/x/../tools"; the node gets the cleaned path.
    EXPECT_EQ(InstallDir("A"), "/opt/tools");
    EXPECT_TRUE(package.Node("A")->installationDirectoryLocked);
    // This filter locks the folder without naming a locking product.
    EXPECT_EQ(package.Node("A")->metaVariables->GetValue(Core::productLockDirectoryVariableName, false).toString(), "");
    EXPECT_TRUE(Installed("C")) << "a row with an empty path still counts";
    EXPECT_FALSE(package.Node("C")->installationDirectoryLocked);
    EXPECT_TRUE(package.Node("C")->metaVariables->GetValue(Core::installDirVariableName, false).isNull());
    EXPECT_FALSE(Installed("B")) << "recorded in another directory";
    EXPECT_TRUE(package.Node("P")->IsSelected());
    EXPECT_FALSE(package.Node("B")->IsSelected()) << "visible recommended: skipped under the product restriction";
}

TEST_F(InstalledFilterTest, NodesBehindDisabledEdgesAreNotVisited)
{
    Register("", "P");
    Register("A", "P");
    Register("C", "P");
    // C's own edge stays enabled, but A is the one way to it, so cutting P from A hides C as well.
    graph.root->children[0].data->enabled = false; // P -> A
    Run(InstallMode::Modify);
    EXPECT_FALSE(Installed("A"));
    EXPECT_FALSE(Installed("C"));
}

TEST_F(InstalledFilterTest, ComponentRootAndBadRowsFail)
{
    // The root is a plain component, which the filter refuses before it touches a node: A keeps
    // its state although a row for it exists.
    MemoryGraph notProduct{"R: A req"};
    ComponentGraph wrongRoot = Built(notProduct, "R");
    Register("A", "zolva.any");
    try {
        InstalledFilter(&wrongRoot, InstallMode::Install, database.get()).Execute();
        ADD_FAILURE() << "no exception";
    } catch (const Core::CoreException& e) {
        EXPECT_EQ(e.GetReason(), "Graph's root node 'R,v=1' type should be 'product', but real value is 'component'");
    }
    EXPECT_FALSE(notProduct.Node("A")->IsInstalled());
    EXPECT_FALSE(notProduct.Node("A")->IsSelected());

    // The unreadable type surfaces in the middle of the walk. The exception also skips the mark
    // check inside Run, which is why that check is repeated after the catch.
    Register("C", "zolva.any", "root.dir", "/opt/tools", "no-such-type");
    try {
        Run(InstallMode::Install);
        ADD_FAILURE() << "no exception";
    } catch (const Core::CoreException& e) {
        EXPECT_EQ(e.GetReason(), "'no-such-type' is unknown manifest type name. Conversion to manifest type is failed.");
    }
    EXPECT_EQ(ExploredCount(package.pool), 0);
}

TEST_F(InstalledFilterTest, EachNodeCostsAtMostOneQueryOnLayeredGraphs)
{
    // Square lattices: every node of a layer depends on every node of the
    // next, so a walk per path asks width^(layer) times for a node of a deep
    // layer (the small one fails such a walk quickly, the large one would
    // never end).
    Register("", "P");
    // With width 4 a walk per path would arrive at lattice nodes 4 + 16 + 64 + 256 = 340 times,
    // against a limit of 17 queries. With width 20 a single node of the last layer is reached by
    // 20^19 paths.
    for (const int width : {4, 20}) {
        SCOPED_TRACE(width);
        const auto name = [](int layer, int n) { return QString("L%1N%2").arg(layer).arg(n); };
        MemoryGraph lattice;
        QStringList first;
        for (int n = 0; n < width; ++n) {
            first << name(0, n);
        }
        QString notation = "P(product): " + first.join(',') + " req\n";
        for (int layer = 0; layer + 1 < width; ++layer) {
            QStringList next;
            for (int n = 0; n < width; ++n) {
                next << name(layer + 1, n);
            }
            for (int n = 0; n < width; ++n) {
                notation += name(layer, n) + ": " + next.join(',') + " req\n";
            }
        }
        lattice.Add(notation);
        ComponentGraph big = Built(lattice);
        // Another node of the same last layer is checked below to be not installed, so the state
        // must not spread to its neighbours.
        const QString installed = name(width - 1, width / 2);
        Register(installed, "P", "", "/opt/lattice"); // a folder without id, as the lattice's nodes have
        // Discards the queries counted so far, among them those of Register, so that the limit
        // applies to the filter alone.
        QueriesSinceLastAsked();
        InstalledFilter(&big, InstallMode::Modify, database.get()).Execute();
        // One query for each of the width * width lattice nodes and one for the root: 401 at width
        // 20.
        EXPECT_LE(QueriesSinceLastAsked(), width * width + 1);
        EXPECT_TRUE(lattice.Node(installed)->IsInstalled());
        EXPECT_FALSE(lattice.Node(name(width - 1, 0))->IsInstalled());
    }
}

} // namespace
} // namespace ZolvaInstaller::InstallClient
