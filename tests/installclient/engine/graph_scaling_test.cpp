// The graph walks, the selection rules and the filters do work in proportion to the
// graph (counted, not timed), clear the pool once per call and keep their
// own stacks, so a deep graph fits the small stack of a secondary thread.
#include "core/core_constants.h"
#include "database/db/cache_database.h"
#include "installclient/engine/dependency_builder.h"
#include "installclient/engine/filters/coexistence_filter.h"
#include "installclient/engine/filters/default_selection_filter.h"
#include "installclient/engine/filters/ide_integration_data_filter.h"
#include "installclient/engine/filters/installation_directory_filter.h"
#include "installclient/engine/filters/installed_filter.h"
#include "installclient/engine/filters/lock_installation_directory_filter.h"
#include "installclient/engine/filters/package_filter_action.h"
#include "installclient/engine/filters/prerequisites_filter.h"
#include "installclient/engine/filters/reset_filter.h"
#include "installclient/engine/filters/searcher_filter.h"
#include "installclient/engine/filters/size_filter.h"
#include "installclient/engine/graph_state.h"
#include "installclient/engine/graph_walk.h"
#include "installclient/engine/selection.h"
#include "installclient/package/package.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/support/graph_generator.h"
#include "tests/support/log_test_support.h"
#include "tests/support/small_stack.h"
#include "tests/support/temp_tree.h"

#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace ZolvaInstaller::InstallClient {
namespace {

using Testing::GraphShape;
using Testing::MemoryGraph;

struct Size {
    qint64 nodes = 0;
    qint64 edges = 0;
};

// Nodes and edges the root reaches, counted without the engine's walks.
Size Reached(ComponentNode* root)
{
    Size size;
    QSet<ComponentNode*> seen{root};
    QList<ComponentNode*> pending{root};
    while (!pending.isEmpty()) {
        ComponentNode* node = pending.takeLast();
        ++size.nodes;
        size.edges += node->children.size();
        for (const ComponentEdge& edge : node->children) {
            if (!seen.contains(edge.node)) {
                seen.insert(edge.node);
                pending.append(edge.node);
            }
        }
    }
    return size;
}

// A default folder on the root: the generated components share its (empty)
// directory id and so its folder.
void GiveRootAFolder(ComponentGraph& graph)
{
    DataModel::InstallationDirectory record;
    DataModel::RoleDependentData<QString> path;
    path.SetPerMachine("/opt/scaling");
    path.SetPerUser("/opt/scaling");
    record.SetMacPath(path);
    graph.root->GetManifest()->SetInstallationDirectory(record);
}

// The counters of one call.
WalkCounters Counted(const std::function<void()>& call)
{
    ThreadWalkCounters() = {};
    call();
    return ThreadWalkCounters();
}

class GraphScalingTest : public Testing::MainLogTest, public ::testing::WithParamInterface<GraphShape> {};

TEST_P(GraphScalingTest, EveryGraphEntryVisitsAtMostNodesPlusEdgesAndResetsThePoolOnce)
{
    MemoryGraph package;
    ComponentGraph graph(Testing::Generate(package, GetParam(), 1500, 7), &package.pool);

    const Testing::TempTree files;
    StowkeeperCommon::DB::CacheDatabase database(files.Join("stowkeeper.db"), Core::Database::OpenMode::ReadWrite);
    GiveRootAFolder(graph);
    MetaVariables::MetaVariablesManager installer;
    Package owner(files.Join("package.xml"), std::make_shared<MetaVariables::MetaVariablesManager>());
    const QList<DataModel::IDEType> ideTypes{DataModel::IDEType::Eclipse, DataModel::IDEType::Xcode};
    const auto prerequisites = [&](DataModel::PreRequisiteSequence sequence) {
        PreRequisitesFilter(&graph, &installer, Core::InstallMode::Install, sequence, {}, nullptr).Execute();
    };

    const WalkCounters build = Counted([&] { BuildDependenciesFrom(graph, graph.root); });
    const Size size = Reached(graph.root);
    ASSERT_GT(size.edges, 0);
    EXPECT_LE(build.nodeVisits, size.nodes + size.edges);
    EXPECT_EQ(build.poolResets, 1);

    // Each call is one pass over the graph, or two for the filters that end
    // with a state dump.
    struct Call {
        const char* name;
        std::function<void()> call;
        int passes = 1;
        int poolResets = -1; // -1: one per pass; selections clear only the marks they set
        int queriesPerNode = 1;
    };
    const Call calls[] = {
        {"select", [&] { Select(graph, graph.root, false); }, 1, 0},
        {"select again", [&] { Select(graph, graph.root, true); }, 1, 0},
        {"deselect a leaf", [&] { Deselect(graph, package.Node(QString("c%1").arg(1499))); }, 1, 0},
        {"deselect the root", [&] { Deselect(graph, graph.root); }, 1, 0},
        {"state dump", [&] { DumpGraphState(&graph, false); }},
        {"graphviz dump", [&] { DumpGraphAsDot(&graph, ""); }},
        {"reset", [&] { ResetGraphState(&graph); }},
        {"walk",
         [&] {
             DFS(graph.root, [](ComponentNode*) {});
             ResetNodesFlags(package.pool);
         }},
        {"installation directory filter", [&] { InstallationDirectoryFilter(&graph).Execute(); }},
        {"installed filter", [&] { InstalledFilter(&graph, Core::InstallMode::Modify, &database).Execute(); },
         2},
        {"lock filter", [&] { LockInstallationDirectoryFilter(&graph, &database, nullptr).Execute(); }},
        {"coexistence filter", [&] { CoexistenceFilter(&graph, &database).Execute(); }, 2},
        {"reset filter", [&] { ResetFilter(&graph).Execute(); }, 2},
        {"searcher filter", [&] { SearcherFilter(&graph, nullptr).Execute(); }},
        {"default selection filter", [&] { DefaultSelectionFilter(&graph).Execute(); }, 2, 1},
        // Results, then disables (and the install conditions' give-back).
        {"prerequisites filter", [&] { prerequisites(DataModel::PreRequisiteSequence::afterLoading); }, 2, 3},
        {"install condition filter", [&] { prerequisites(DataModel::PreRequisiteSequence::installCondition); }, 3, 4},
        {"IDE filter",
         [&] { IDEIntegrationDataFilter(&graph, Core::InstallMode::Install, &owner, ideTypes).Execute(); }},
        {"IDE search", [&] { SearchIDEsToIntegrate(&graph, ideTypes); }},
        {"size filter", [&] { SizeFilter(&graph, Core::InstallMode::Install, {}, {}, {}, {}, {}, nullptr).Execute(); },
         1, 0},
        // The sum of its eleven filters' passes; at most one query per node
        // in each of the installed, lock and coexistence filters.
        {"install pipeline",
         [&] { InstallFilterAction(&graph, &owner, &database, {}, {}, {}, {}, nullptr, &installer).Execute(); },
         2 + 1 + 2 + 1 + 2 + 1 + 2 + 2 + 1 + 3 + 1, 2 + 1 + 2 + 1 + 2 + 1 + 1 + 3 + 1 + 4 + 0, 3},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.name);
        const WalkCounters counted = Counted(c.call);
        EXPECT_LE(counted.nodeVisits, c.passes * (size.nodes + size.edges));
        EXPECT_EQ(counted.poolResets, c.poolResets < 0 ? c.passes : c.poolResets);
        // The installed filter asks once per node, the coexistence filter
        // once per node and rule (the generated nodes have none); the lock
        // filter asks nothing for the empty directory id.
        EXPECT_LE(counted.databaseQueries, c.queriesPerNode * size.nodes);
    }
    EXPECT_EQ(package.Node("c1499")->metaVariables->GetValue(Core::installDirVariableName, false).toString(),
              "/opt/scaling");
}

// A kept size filter looks each node's files up once: a rerun after a
// selection change only adds up again, and what it adds follows the new
// selection.
TEST_P(GraphScalingTest, AKeptSizeFilterLooksUpANodesFilesOnlyOnItsFirstRun)
{
    MemoryGraph package;
    ComponentGraph graph(Testing::Generate(package, GetParam(), 1500, 7), &package.pool);
    BuildDependenciesFrom(graph, graph.root);
    Select(graph, graph.root, false);
    const Size size = Reached(graph.root);
    const Testing::TempTree files;
    files.WriteFile("package/" + Core::packageManifestFileName, QByteArray(100, 'p'));
    package.pool.Traverse([&](ComponentNode* node) {
        for (const bool cache : {false, true}) {
            DataModel::Payload payload;
            payload.SetFileName(cache ? "cached.bin" : "plain.bin");
            payload.SetSize(cache ? 3 : 5);
            payload.SetCache(cache);
            node->GetManifest()->PushBackPayload(payload);
        }
    });
    SizeFilter filter(&graph, Core::InstallMode::Install, files.Join("installer-cache"), files.Join("unified"),
                      files.Join("download"), files.Join("package"), {}, nullptr);

    const WalkCounters first = Counted([&] { filter.Execute(); });
    EXPECT_LE(first.nodeVisits, size.nodes + size.edges);
    // Per node two manifest copies in two folders, three places for each
    // of two payloads, and in the installer cache its manifest copies and
    // its cached payload; the package manifest and its signature twice.
    EXPECT_GE(first.fileLookups, 10 * size.nodes);
    EXPECT_LE(first.fileLookups, 10 * size.nodes + 3 * package.pool.GetCount() + 4);
    EXPECT_EQ(graph.downloadSize, (3 + 5) * size.nodes);

    // The user leaves out every third component.
    qint64 selectedBytes = 0;
    package.pool.Traverse([&](ComponentNode* node) {
        if (node != graph.root && node->GetManifest()->GetId().mid(1).toInt() % 3 == 0) {
            node->selectionState = 0;
        }
        selectedBytes += node->IsSelected() ? 3 + 5 : 0;
    });
    ASSERT_LT(selectedBytes, (3 + 5) * size.nodes);
    const WalkCounters rerun = Counted([&] { filter.Execute(); });
    EXPECT_EQ(rerun.fileLookups, 0);
    EXPECT_LE(rerun.nodeVisits, size.nodes + size.edges);
    EXPECT_EQ(graph.downloadSize, selectedBytes);
    EXPECT_EQ(graph.root->downloadSizeOwnPlusChildren, selectedBytes);

    const WalkCounters folders = Counted([&] { filter.GetInstallationDirectoriesSizes(); });
    EXPECT_EQ(folders.fileLookups, first.fileLookups) << "everything counted afresh";
    EXPECT_LE(folders.nodeVisits, size.nodes + size.edges);
}

INSTANTIATE_TEST_SUITE_P(Shapes, GraphScalingTest,
                         ::testing::Values(GraphShape::star, GraphShape::chain, GraphShape::lattice,
                                           GraphShape::random),
                         [](const auto& info) { return std::string(Testing::ShapeName(info.param)); });

// The main log is open (the Graphviz dump goes beside it) but writes
// nothing: 20k components' lines would only slow the test down.
class DeepGraphTest : public Testing::SilentMainLogTest {};

TEST_F(DeepGraphTest, ChainOfTwentyThousandIsBuiltSelectedDumpedAndResetOnASmallStack)
{
    MemoryGraph package;
    ComponentGraph graph(Testing::Generate(package, GraphShape::chain, 20000), &package.pool);
    qsizetype dumpedLines = 0;
    bool lastSelected = false;
    bool rootSelectedAfterLeafDeselected = true;
    QString lastFolder;
    Testing::OnSmallStack([&] {
        BuildDependenciesFrom(graph, graph.root);
        Select(graph, graph.root, false);
        lastSelected = package.Node("c19999")->IsSelected();
        Deselect(graph, package.Node("c19999")); // up the whole chain of required parents
        rootSelectedAfterLeafDeselected = graph.root->IsSelected();
        DumpGraphAsDot(&graph, "");
        QString text;
        QTextStream stream(&text);
        DumpNodeState(graph.root, stream);
        stream.flush();
        dumpedLines = text.count('\n');
        ResetNodesFlags(package.pool);
        DumpGraphState(&graph, false);
        ResetGraphState(&graph);
        GiveRootAFolder(graph);
        InstallationDirectoryFilter(&graph).Execute();
        InstalledFilter(&graph, Core::InstallMode::Modify, nullptr).Execute();
        LockInstallationDirectoryFilter(&graph, nullptr, nullptr).Execute();
        lastFolder = package.Node("c19999")->metaVariables->GetValue(Core::installDirVariableName, false).toString();
    });
    EXPECT_EQ(lastFolder, "/opt/scaling");
    EXPECT_EQ(dumpedLines, 20000);
    EXPECT_TRUE(lastSelected);
    EXPECT_FALSE(rootSelectedAfterLeafDeselected);
    EXPECT_EQ(package.Node("c19999")->parents.size(), 1);
    EXPECT_FALSE(package.Node("c19999")->unreached);
}

} // namespace
} // namespace ZolvaInstaller::InstallClient
