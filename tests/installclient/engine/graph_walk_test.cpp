/*
 * Checks the depth-first walk over component graphs and the resets that go with it. The fixture
 * turns a short text notation into a graph, links its dependencies before each test body, and
 * records ids in the order the visitor sees them. Walks and resets share one state, the explored
 * mark on the nodes: a marked node is not entered as a child again, so a reset belongs between two
 * walks.
 */
#include "installclient/engine/graph_walk.h"

#include "installclient/engine/dependency_builder.h"
#include "tests/support/graph_notation.h"

#include <gtest/gtest.h>

namespace ZolvaInstaller::InstallClient {
namespace {

using Testing::MemoryGraph;

class GraphWalkTest : public ::testing::Test {
protected:
    void SetUp() override { BuildDependenciesFrom(graph, graph.root); }

    QStringList Walk(bool preOrder, const std::function<bool()>& stop = [] { return false; })
    {
        QStringList ids;
        DFS(graph.root, [&](ComponentNode* node) { ids.append(node->GetManifest()->GetId()); }, stop, preOrder);
        return ids;
    }

    // P -> A -> B -> C, P -> D; A -> D (D is reached twice).
    MemoryGraph package{"P(product): A req; D opt\nA: B rec; D req\nB: C req"};
    ComponentGraph graph = package.Graph();
};

TEST_F(GraphWalkTest, PostOrderVisitsChildrenBeforeParentsEachNodeOnce)
{
    // P enters A, A enters B and B enters C, so C and B finish first. D finishes under A, and P's
    // own link to D then finds it marked.
    EXPECT_EQ(Walk(false), (QStringList{"C", "B", "D", "A", "P"}));
}

TEST_F(GraphWalkTest, PreOrderVisitsParentsFirst)
{
    EXPECT_EQ(Walk(true), (QStringList{"P", "A", "B", "C", "D"}));
}

TEST_F(GraphWalkTest, MarksStayUntilTheCallerResetsThem)
{
    Walk(false);
    qsizetype explored = 0;
    package.pool.Traverse([&](ComponentNode* node) { explored += node->explored; });
    EXPECT_EQ(explored, 5);
    // A second walk before the reset enters its start node only.
    EXPECT_EQ(Walk(false), QStringList{"P"});
}

TEST_F(GraphWalkTest, StopPredicateMarksTheNodeButNeitherVisitsNorDescends)
{
    // Stop on the third node entered: P, A, then B (so C is never reached).
    int entered = 0;
    // The predicate is true for the third call only, so D, entered fourth, is visited as usual and
    // A and P still follow.
    const QStringList visited = Walk(false, [&] { return ++entered == 3; });
    EXPECT_EQ(visited, (QStringList{"D", "A", "P"}));
    EXPECT_TRUE(package.Node("B")->explored);
    EXPECT_FALSE(package.Node("C")->explored);
}

TEST_F(GraphWalkTest, ResetNodesFlagsClearsMarksAndPlannedOperationsOfTheWholePool)
{
    package.AddComponent("Outside")->explored = true;
    Walk(false);
    package.Node("A")->operationStatus = OperationStatus::removalPlanned | OperationStatus::inSequence;
    // Outside has no link from P, so a reset that merely followed links from the root would leave
    // its mark.
    ResetNodesFlags(package.pool);
    package.pool.Traverse([](ComponentNode* node) {
        EXPECT_FALSE(node->explored);
        EXPECT_EQ(node->operationStatus, OperationStatus::none);
    });
}

TEST(GraphWalk, MarksAreClearedWhenTheVisitorThrows)
{
    MemoryGraph package("P(product): A req");
    ComponentGraph graph = package.Graph();
    BuildDependenciesFrom(graph, graph.root);
    try {
        // Lives inside the try block so that unwinding destroys it, and clears the marks, before
        // the checks below run.
        const MarksReset reset(graph.pool);
        DFS(graph.root, [](ComponentNode*) { throw std::runtime_error("visitor failed"); });
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(package.Node("P")->explored);
    EXPECT_FALSE(package.Node("A")->explored);
}

} // namespace
} // namespace ZolvaInstaller::InstallClient
