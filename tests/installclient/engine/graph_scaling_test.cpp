// The graph walks and the selection rules do work in proportion to the
// graph (counted, not timed), clear the pool once per call and keep their
// own stacks, so a deep graph fits the small stack of a secondary thread.
#include "installclient/engine/dependency_builder.h"
#include "installclient/engine/graph_state.h"
#include "installclient/engine/graph_walk.h"
#include "installclient/engine/selection.h"
#include "tests/support/graph_generator.h"
#include "tests/support/log_test_support.h"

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

// The counters of one call.
WalkCounters Counted(const std::function<void()>& call)
{
    ThreadWalkCounters() = {};
    call();
    return ThreadWalkCounters();
}

class GraphScalingTest : public Testing::MainLogTest,
                         public ::testing::WithParamInterface<GraphShape> {};

TEST_P(GraphScalingTest, EveryGraphEntryVisitsAtMostNodesPlusEdgesAndResetsThePoolOnce)
{
    MemoryGraph package;
    ComponentGraph graph(Testing::Generate(package, GetParam(), 1500, 7), &package.pool);

    const WalkCounters build = Counted([&] { BuildDependenciesFrom(graph, graph.root); });
    const Size size = Reached(graph.root);
    ASSERT_GT(size.edges, 0);
    EXPECT_LE(build.nodeVisits, size.nodes + size.edges);
    EXPECT_EQ(build.poolResets, 1);

    const std::pair<const char*, std::function<void()>> calls[] = {
        {"select", [&] { Select(graph, graph.root, false); }},
        {"select again", [&] { Select(graph, graph.root, true); }},
        {"deselect a leaf", [&] { Deselect(graph, package.Node(QString("c%1").arg(1499))); }},
        {"deselect the root", [&] { Deselect(graph, graph.root); }},
        {"state dump", [&] { DumpGraphState(&graph, false); }},
        {"graphviz dump", [&] { DumpGraphAsDot(&graph, ""); }},
        {"reset", [&] { ResetGraphState(&graph); }},
        {"walk", [&] {
             DFS(graph.root, [](ComponentNode*) {});
             ResetNodesFlags(package.pool);
         }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        const WalkCounters counted = Counted(call);
        EXPECT_LE(counted.nodeVisits, size.nodes + size.edges);
        EXPECT_EQ(counted.poolResets, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, GraphScalingTest,
                         ::testing::Values(GraphShape::star, GraphShape::chain, GraphShape::lattice,
                                           GraphShape::random),
                         [](const auto& info) { return std::string(Testing::ShapeName(info.param)); });

// Runs `work` on a thread with the stack size a secondary thread gets by
// default on the system the installer ships for.
void OnSmallStack(const std::function<void()>& work)
{
    std::exception_ptr failure;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    thread->setStackSize(512 * 1024);
    thread->start();
    ASSERT_TRUE(thread->wait());
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// The main log is open (the Graphviz dump goes beside it) but writes
// nothing: 20k components' lines would only slow the test down.
class DeepGraphTest : public Testing::MainLogTest {
protected:
    void SetUp() override
    {
        MainLogTest::SetUp();
        Core::Log::SetOffLogLevel(true);
    }
    void TearDown() override
    {
        Core::Log::SetOffLogLevel(false);
        MainLogTest::TearDown();
    }
};

TEST_F(DeepGraphTest, ChainOfTwentyThousandIsBuiltSelectedDumpedAndResetOnASmallStack)
{
    MemoryGraph package;
    ComponentGraph graph(Testing::Generate(package, GraphShape::chain, 20000), &package.pool);
    qsizetype dumpedLines = 0;
    bool lastSelected = false;
    bool rootSelectedAfterLeafDeselected = true;
    OnSmallStack([&] {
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
    });
    EXPECT_EQ(dumpedLines, 20000);
    EXPECT_TRUE(lastSelected);
    EXPECT_FALSE(rootSelectedAfterLeafDeselected);
    EXPECT_EQ(package.Node("c19999")->parents.size(), 1);
    EXPECT_FALSE(package.Node("c19999")->unreached);
}

} // namespace
} // namespace ZolvaInstaller::InstallClient
