/*
 * Runs BuildDependenciesFrom on small graphs written in a text notation and checks the edges it
 * links, the lines it logs and the errors it reports. A test parses the notation into a
 * MemoryGraph, takes a ComponentGraph for a product from it and builds from the root; the nodes
 * live in the pool, so two products of one MemoryGraph share them. Trace sums up the pool
 * afterwards, which is how the failure tests show that a build that throws leaves no edge, mark or
 * reached node behind. The visibility tests at the end read the edges that a successful build has
 * linked.
 */
#include "installclient/engine/dependency_builder.h"

#include "core/core_exception.h"
#include "core/log/log.h"
#include "installclient/engine/graph_visibility.h"
#include "tests/support/graph_generator.h"
#include "tests/support/graph_notation.h"
#include "tests/support/log_lines_test.h"

#include <gtest/gtest.h>

namespace ZolvaInstaller::InstallClient {
namespace {

using Testing::MemoryGraph;

// What a build left in the pool: edges, marks and reached nodes.
struct PoolTrace {
    qsizetype edges = 0;
    qsizetype explored = 0;
    qsizetype reached = 0;
};

PoolTrace Trace(const NodePool& pool)
{
    PoolTrace trace;
    pool.Traverse([&](ComponentNode* node) {
        // A linked edge is counted twice, once at its parent and once at its child. The tests
        // compare this sum only with zero, where counting both ends also catches an edge taken
        // back at one end alone.
        trace.edges += node->children.size() + node->parents.size();
        trace.explored += node->explored ? 1 : 0;
        trace.reached += node->unreached ? 0 : 1;
    });
    return trace;
}

class DependencyBuilderTest : public Testing::LogLinesTest {};

TEST_F(DependencyBuilderTest, DiamondGetsOneEdgePerDependencyAndProcessesTheSharedChildOnce)
{
    // B and C both depend on D, with different types, so D ends up with two parent edges whose
    // data must be separate objects.
    MemoryGraph package("P(product): A req\nA: B req; C rec\nB: D req\nC: D opt");
    ComponentGraph graph = package.Graph();
    const qsizetype mark = Mark();
    BuildDependenciesFrom(graph, graph.root);

    ComponentNode* d = package.Node("D");
    ASSERT_EQ(d->parents.size(), 2);
    EXPECT_EQ(d->parents[0].node, package.Node("B"));
    EXPECT_EQ(d->parents[1].node, package.Node("C"));
    EXPECT_NE(d->parents[0].data, d->parents[1].data);
    EXPECT_EQ(package.Node("B")->children[0].data, d->parents[0].data); // one data, two ends
    EXPECT_EQ(d->parents[1].data->type, DataModel::DependencyType::optional);
    EXPECT_EQ(package.Node("A")->children.size(), 2);
    // D is processed when B leads to it. Coming from C, the build still links the edge but logs
    // "already processed" and does not go through D's dependencies again.
    EXPECT_EQ(LinesSince(mark).count("MESSAGE 'D,v=1' already processed."), 1);
    EXPECT_EQ(LinesSince(mark).count("MESSAGE Processing dependencies of 'D,v=1'."), 1);

    const PoolTrace trace = Trace(package.pool);
    // The explored marks are working state of one build and must be cleared at its end, or the
    // next build would start with stale ones. The five reached nodes are P, A, B, C and D, so the
    // start node counts too.
    EXPECT_EQ(trace.explored, 0);
    EXPECT_EQ(trace.reached, 5);
}

TEST_F(DependencyBuilderTest, LogsEachDependencyItFinds)
{
    MemoryGraph package("P(product): A req");
    ComponentGraph graph = package.Graph();
    const qsizetype mark = Mark();
    BuildDependenciesFrom(graph, graph.root);

    const QStringList lines = LinesSince(mark);
    // The notation gives A no range, so the expected version text is taken from a default
    // Dependency and follows that default if it changes.
    const QStringList expectedInOrder{
        "MESSAGE Processing dependencies of 'P,v=1'.",
        "MESSAGE Dependency. Id: 'A', version '" + DataModel::Dependency().GetVersion().ToString() + "'.",
        "MESSAGE Found 'A,v=1'",
        "MESSAGE Processing dependencies of 'A,v=1'.",
        "MESSAGE Processing dependencies of 'A,v=1' - done.",
        "MESSAGE Processing dependencies of 'P,v=1' - done.",
    };
    qsizetype at = 0;
    for (const QString& expected : expectedInOrder) {
        // The search goes on from the previous hit, so the lines must appear in this order while
        // others may stand between them. Starting at the hit itself does no harm, because the six
        // expected lines differ.
        at = lines.indexOf(expected, at);
        ASSERT_GE(at, 0) << qPrintable(expected) << "\n" << qPrintable(lines.join('\n'));
    }
}

TEST_F(DependencyBuilderTest, RangeLinksTheHighestMatchingVersionOnly)
{
    // [1,3) admits versions 1 and 2 and excludes 3. The higher of the two is linked, L@1 gets no
    // parent, and L@3 is not even reached.
    MemoryGraph package("L@1\nL@2\nL@3\nP(product): L@[1,3) req");
    ComponentGraph graph = package.Graph();
    BuildDependenciesFrom(graph, graph.root);

    ASSERT_EQ(graph.root->children.size(), 1);
    EXPECT_EQ(graph.root->children[0].node, package.Node("L@2"));
    EXPECT_TRUE(package.Node("L@1")->parents.isEmpty());
    EXPECT_TRUE(package.Node("L@3")->unreached);
}

TEST_F(DependencyBuilderTest, ADependencyListedTwiceGivesTwoEdgesToOneChild)
{
    // Version 1 lies in both [1,) and [1,2], so both entries resolve to the same node. Edges are
    // not merged, but the child is processed once.
    MemoryGraph package("A@1\nP(product): A@[1,) req; A@[1,2] rec");
    ComponentGraph graph = package.Graph();
    const qsizetype mark = Mark();
    BuildDependenciesFrom(graph, graph.root);

    ASSERT_EQ(graph.root->children.size(), 2);
    EXPECT_EQ(graph.root->children[0].node, graph.root->children[1].node);
    EXPECT_EQ(package.Node("A")->parents.size(), 2);
    EXPECT_EQ(LinesSince(mark).count("MESSAGE Processing dependencies of 'A,v=1'."), 1);
}

// The user is told which dependency is missing, in which range and for
// whom; the log keeps its own line.
TEST_F(DependencyBuilderTest, MissingRequiredDependencyFailsAndTakesBackTheBuild)
{
    struct Case {
        const char* name;
        const char* notation;
    };
    // Both rows fail at B, which needs M in [2,3): once there is no M at all, once versions 1 and
    // 3 both fall outside. B itself is merely recommended by P, yet its own required dependency
    // still fails the whole build.
    const Case cases[] = {{"no component of that id", "P(product): A req; B rec\nB: M@[2,3) req"},
                          {"only versions outside the range", "M@1\nM@3\nP(product): A req; B rec\nB: M@[2,3) req"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The error list belongs to the log, not to the graph, so entries of an earlier row or
        // test would otherwise break the exact comparison below.
        Core::Log::ClearUserInterfaceErrors();
        MemoryGraph package(c.notation);
        ComponentGraph graph = package.Graph();
        try {
            BuildDependenciesFrom(graph, graph.root);
            FAIL() << "no exception";
        } catch (const Core::UnsatisfiedDependencyException& e) {
            EXPECT_EQ(e.GetReason(),
                      "Unsatisfied dependency: 'M' version '[2,3)' is required for 'B,v=1', but is not found!");
        }
        // No translation is loaded here: the key with its values filled in.
        EXPECT_EQ(Core::Log::GetUserInterfaceErrors(),
                  QStringList{"[MissingRequiredDependency|Dependency[M]|Version[[2,3)]|Component[B,v=1]]"});
        // A comes before B in P's list, so the build has work behind it when it fails; zero
        // everywhere shows that this was taken back.
        const PoolTrace trace = Trace(package.pool);
        EXPECT_EQ(trace.edges, 0);
        EXPECT_EQ(trace.explored, 0);
        EXPECT_EQ(trace.reached, 0);
    }
}

TEST_F(DependencyBuilderTest, MissingRecommendedOrOptionalDependencyOnlyWarns)
{
    Core::Log::ClearUserInterfaceErrors();
    MemoryGraph package("P(product): M@[2,3) rec; N@[1,) opt; A req");
    ComponentGraph graph = package.Graph();
    const qsizetype mark = Mark();
    BuildDependenciesFrom(graph, graph.root);

    // The warnings come in the order of the dependencies, with the range and the component that
    // asked. The build then goes on to A, which gets the only edge; the two missing ones leave
    // none.
    EXPECT_EQ(LevelSince(mark, "WARNING"),
              (QStringList{"Warning! Unsatisfied recommended or optional dependency: 'M' version '[2,3)' for 'P,v=1'",
                           "Warning! Unsatisfied recommended or optional dependency: 'N' version '[1,)' for 'P,v=1'"}));
    ASSERT_EQ(graph.root->children.size(), 1);
    EXPECT_EQ(graph.root->children[0].node, package.Node("A"));
    EXPECT_EQ(Core::Log::GetUserInterfaceErrors(), QStringList()) << "nothing the user has to act on";
}

TEST_F(DependencyBuilderTest, ManifestFailingMidBuildFailsWithItsReasonAndLeavesNoTrace)
{
    struct Case {
        const char* name;
        const char* failing;
        bool inUserInterfaceList; // the own manifest of the node the build starts at
    };
    const Case cases[] = {{"a child found on the way", "B", false}, {"the start node", "P", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Core::Log::ClearUserInterfaceErrors();
        // B is found below A, so in the first row the build is already under way when the manifest
        // fails; in the second row it fails at P itself.
        MemoryGraph package("P(product): A req\nA: C req; B rec");
        ComponentGraph graph = package.Graph();
        package.Source(c.failing).failure = "Manifest damaged.";
        try {
            BuildDependenciesFrom(graph, graph.root);
            FAIL() << "no exception";
        } catch (const Core::CoreException& e) {
            EXPECT_EQ(e.GetReason(), "Manifest damaged.");
        }
        const PoolTrace trace = Trace(package.pool);
        EXPECT_EQ(trace.edges, 0);
        EXPECT_EQ(trace.explored, 0);
        EXPECT_EQ(trace.reached, 0);
        // The reason reaches the caller in both rows. Only the failure of the start node's own
        // manifest is also put in the user interface list.
        EXPECT_EQ(Core::Log::GetUserInterfaceErrors().contains("Manifest damaged."), c.inUserInterfaceList);
    }
}

TEST_F(DependencyBuilderTest, NullNodeIsRefused)
{
    MemoryGraph package("P(product)");
    ComponentGraph graph = package.Graph();
    EXPECT_THROW(BuildDependenciesFrom(graph, nullptr), Core::ArgumentException);
}

TEST_F(DependencyBuilderTest, SecondProductOverTheSharedPoolLeavesSharedEdgesAlone)
{
    MemoryGraph package("P1(product): S req; X rec\nP2(product): S req\nS: T req; U opt\nT: V req");
    ComponentGraph first = package.Graph("P1");
    BuildDependenciesFrom(first, first.root);
    // Lists children and then parents for S, T, U and V in turn, so index 0 is S's children, index
    // 1 S's parents, index 2 T's children, and so on.
    const auto edgeCounts = [&] {
        QList<qsizetype> counts;
        for (const char* name : {"S", "T", "U", "V"}) {
            counts << package.Node(name)->children.size() << package.Node(name)->parents.size();
        }
        return counts;
    };
    const QList<qsizetype> afterFirst = edgeCounts();

    ComponentGraph second = package.Graph("P2");
    const qsizetype mark = Mark();
    BuildDependenciesFrom(second, second.root);

    QList<qsizetype> expected = afterFirst;
    expected[1] += 1; // S gained P2 as a parent, nothing else changed
    EXPECT_EQ(edgeCounts(), expected);
    // The second build meets S, finds it linked by the first one and stops there. Going below S
    // again would double the edges to T and U.
    EXPECT_EQ(LinesSince(mark).count("MESSAGE 'S,v=1' already processed."), 1);
    EXPECT_FALSE(LinesSince(mark).contains("MESSAGE Processing dependencies of 'T,v=1'."));
    EXPECT_EQ(Trace(package.pool).explored, 0);
}

TEST_F(DependencyBuilderTest, FailedBuildDoesNotCountAsLinkedForTheNextOne)
{
    // P1 comes to S before it fails on the missing M. If S were still taken as linked after that,
    // the build for P2 would skip its dependencies and S would have no child T.
    MemoryGraph package("P1(product): S req; M@[5,) req\nP2(product): S req\nS: T req");
    ComponentGraph first = package.Graph("P1");
    EXPECT_THROW(BuildDependenciesFrom(first, first.root), Core::UnsatisfiedDependencyException);

    ComponentGraph second = package.Graph("P2");
    BuildDependenciesFrom(second, second.root);
    EXPECT_EQ(package.Node("S")->children.size(), 1);
    // The one parent is P2; the edge from P1 went with the failed build.
    EXPECT_EQ(package.Node("S")->parents.size(), 1);
    EXPECT_FALSE(package.Node("T")->unreached);
    EXPECT_TRUE(package.Node("P1")->unreached);
}

// Cycles end the build with one error naming the path; run also under a
// short time limit as a test of its own (engine.cmake).
TEST_F(DependencyBuilderTest, DependencyCyclesFailWithThePathAndLeaveNoTrace)
{
    struct Case {
        const char* name;
        QString notation;
        QString path;
    };
    QStringList longPath;
    QString longNotation = "P(product): c1 req\n";
    for (int i = 1; i <= 1000; ++i) {
        // Each node requires the next and c1000 requires c1 again. The expected path therefore has
        // 1001 names, with c1 at both ends.
        longNotation += QString("c%1: c%2 req\n").arg(i).arg(i == 1000 ? 1 : i + 1);
        longPath << QString("c%1,v=1").arg(i);
    }
    longPath << "c1,v=1";
    // The path starts at the node where the cycle closes, not at the root: in the first row P
    // leads to A but is left out, while in the third P is part of the cycle and comes first. The
    // second row has recommended and optional edges, so the type of an edge does not excuse a
    // cycle.
    const Case cases[] = {
        {"self", "P(product): A req\nA: A req", "A,v=1 -> A,v=1"},
        {"two nodes", "P(product): A req\nA: B rec\nB: A opt", "A,v=1 -> B,v=1 -> A,v=1"},
        {"through the root", "P(product): A req\nA: P req", "P,v=1 -> A,v=1 -> P,v=1"},
        {"length 1000", longNotation, longPath.join(" -> ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Core::Log::ClearUserInterfaceErrors();
        MemoryGraph package(c.notation);
        ComponentGraph graph = package.Graph();
        const QString expected = "Dependency cycle in the package: " + c.path;
        try {
            BuildDependenciesFrom(graph, graph.root);
            FAIL() << "no exception";
        } catch (const Core::MalformedPackageException& e) {
            EXPECT_EQ(e.GetReason(), expected);
        }
        EXPECT_EQ(Core::Log::GetUserInterfaceErrors(), QStringList{expected});
        const PoolTrace trace = Trace(package.pool);
        EXPECT_EQ(trace.edges, 0);
        EXPECT_EQ(trace.explored, 0);
        EXPECT_EQ(trace.reached, 0);
    }
}

TEST_F(DependencyBuilderTest, NodeVisibilityFollowsIncomingEdges)
{
    struct Case {
        const char* name;
        const char* notation;
        bool visible;
    };
    // A visibility declared on the edge wins over the manifest, and an edge without one takes the
    // manifest's value. One visible incoming edge is enough: in the last row P hides C, but A
    // shows it.
    const Case cases[] = {
        {"declared visible", "P(product): C rec visible", true},
        {"declared hidden beats a visible manifest", "C(visible)\nP(product): C rec hidden", false},
        {"not declared, manifest visible", "C(visible)\nP(product): C rec", true},
        {"not declared, manifest hidden", "P(product): C rec", false},
        {"one visible edge among hidden ones", "P(product): C rec hidden; A req\nA: C opt visible", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryGraph package(c.notation);
        ComponentGraph graph = package.Graph();
        BuildDependenciesFrom(graph, graph.root);
        EXPECT_EQ(IsNodeVisible(package.Node("C")), c.visible);
        // The root has no incoming edge that could make it visible, and a null node below is
        // answered with false instead of an exception.
        EXPECT_FALSE(IsNodeVisible(graph.root));
    }
    EXPECT_FALSE(IsNodeVisible(nullptr));
}

TEST_F(DependencyBuilderTest, TopLevelVisibilityByEdgeType)
{
    // D is visible by its manifest, but just E depends on it and P does not lead to E, so D is no
    // child of the root.
    MemoryGraph package("P(product): A req visible; B rec hidden; C opt visible\nD(visible)\nE: D req");
    ComponentGraph graph = package.Graph();
    BuildDependenciesFrom(graph, graph.root);
    using Type = DataModel::DependencyType;
    struct Case {
        const char* node;
        QList<Type> types;
        bool expected;
    };
    // The edge type must be in the list and the edge must be visible. A is linked as required, so
    // asking for recommended gives false, and an empty list matches nothing. B's type matches in
    // the fourth row, but its edge is hidden.
    const Case cases[] = {
        {"A", {Type::required}, true},
        {"A", {Type::recommended}, false},
        {"A", {}, false},
        {"B", {Type::recommended, Type::required}, false}, // hidden
        {"C", {Type::optional}, true},
        {"D", {Type::required}, false}, // not a child of the root
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        EXPECT_EQ(IsTopLevelVisibleNode(&graph, package.Node(c.node)->GetIndex(), c.types), c.expected);
    }
    EXPECT_FALSE(IsTopLevelVisibleNode(nullptr, package.Node("A")->GetIndex(), {Type::required}));

    // An edge without a node is put last, and the index asked for matches no child, so the search
    // cannot end at a match before it meets the broken edge.
    graph.root->children.append(ComponentEdge{nullptr, graph.root->children[0].data});
    EXPECT_THROW(IsTopLevelVisibleNode(&graph, {"none", Core::Version("1"), {}}, {Type::required}),
                 Core::InvalidOperationException);
    // Replaces the broken edge instead of adding another, so that the missing data alone causes
    // the second exception.
    graph.root->children.last() = ComponentEdge{package.Node("A"), nullptr};
    EXPECT_THROW(IsTopLevelVisibleNode(&graph, {"none", Core::Version("1"), {}}, {Type::required}),
                 Core::InvalidOperationException);
}

} // namespace
} // namespace ZolvaInstaller::InstallClient
