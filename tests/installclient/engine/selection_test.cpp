/*
 * Runs Select and Deselect over small dependency graphs written in a text notation and compares
 * the result as one compact string of selection marks. Each graph has its edges built first and
 * its mutually exclusive groups linked after that, before anything is selected. Where log output
 * matters, a mark is taken just before the tested call, so lines from the preparation do not
 * count. Several tests also require that no node keeps its explored mark, because such a mark
 * would make a later walk pass that node by.
 */
#include "installclient/engine/selection.h"

#include "installclient/engine/dependency_builder.h"
#include "installclient/engine/graph_state.h"
#include "tests/support/graph_notation.h"
#include "tests/support/log_lines_test.h"

#include <gtest/gtest.h>

#include <functional>

namespace ZolvaInstaller::InstallClient {
namespace {

using Testing::ExploredCount;
using Testing::MemoryGraph;

// The graph's nodes in dump order as "id+" (selected) or "id-", with "!"
// after a disabled one.
QString Selection(ComponentGraph& graph)
{
    QStringList compact;
    for (const QString& line : Testing::StateLines(graph)) {
        // The id is whatever stands before the first ",v=", so "A,v=1" gives "A".
        const QString id = line.section(",v=", 0, 0);
        // The commas around "Selected" matter: without them "Not Selected" would match as well and
        // each node would show "+".
        compact.append(id + (line.contains(", Selected,") ? "+" : "-") + (line.contains("Disabled") ? "!" : ""));
    }
    return compact.join(' ');
}

// A product with every kind of dependency: P requires A, recommends B
// (visible), C (hidden), G (a group of G1 and G2) and the mutually exclusive
// X and Y; O1 and O2 are optional, visible and hidden. A and B require D; B
// requires Z, which is disabled.
class SelectionRulesTest : public Testing::LogLinesTest {
public:
    void SetUp() override
    {
        LogLinesTest::SetUp();
        package.Disable("Z");
        BuildDependenciesFrom(graph, graph.root);
        package.LinkMutuallyExclusiveGroups();
    }

    // Back to the built state, Z disabled.
    void ResetNodes()
    {
        // The reset has to bring back edge flags as well as node state: the two-graph test cuts
        // the edge from A to D in its first pass and expects it enabled in the second. The group
        // links are not made again here, yet later cases still rely on X and Y excluding each
        // other.
        ResetGraphState(&graph);
        package.Disable("Z");
    }

    // The members are public because the steps reach them through a SelectionRulesTest reference,
    // which the class generated by TEST_F could not do if they were protected. The order on the P
    // line matters too: it is the order of the walk, and children[0] of the root is A.
    MemoryGraph package{"P(product): A req; B rec visible; C rec hidden; O1 opt visible; O2 opt hidden; G rec; "
                        "X,Y rec mx=m\n"
                        "G(group): G1,G2 rec\n"
                        "A: D req\n"
                        "B: D req; Z req"};
    // Declared after package because its initializer calls package.Graph(), and members are
    // initialized in order of declaration.
    ComponentGraph graph = package.Graph();
};

// B is off because it requires the disabled Z, which does not fail P, since P merely recommends B.
// D stays on through A. O1 is off as a visible optional component, and X has given way to Y, which
// comes later in the walk.
const QString defaultSelection = "P+ A+ D+ B- Z-! C+ O1- O2+ G+ G1+ G2+ X- Y+";
const QString nothingSelected = "P- A- D- B- Z-! C- O1- O2- G- G1- G2- X- Y-";

TEST_F(SelectionRulesTest, FixtureCases)
{
    using Step = std::function<void(SelectionRulesTest&)>;
    // Passing false means that visible recommended components are selected too.
    const Step selectAll = [](SelectionRulesTest& t) { Select(t.graph, t.graph.root, false); };
    const auto deselect = [](const char* name) {
        return [name](SelectionRulesTest& t) { Deselect(t.graph, t.package.Node(name)); };
    };
    struct Case {
        const char* name;
        Step before;
        Step action;
        QString selection;
        // An empty list is the stricter case: the action must then log no MESSAGE line at all,
        // which is how deselecting the unselected X is shown to do nothing.
        QStringList lines; // each logged by the action
        QStringList absent = {};
    };
    // In the first case A brings in D, so B finds D already explored; B then fails on Z, but D
    // stays because A holds it. X is turned on before Y, and selecting Y turns it off again. The
    // second case ends in the same selection, as B fails anyway, so the log lines alone show that
    // B was skipped instead of tried.
    const Case cases[] = {
        {"Select(P)",
         [](SelectionRulesTest&) {},
         selectAll,
         defaultSelection,
         {"Selection of node 'P,v=1'.", "Requested selection of required node 'A,v=1', by 'P,v=1' node.",
          "Requested selection of recommended node 'B,v=1', by 'P,v=1' node.",
          "Node 'D,v=1' is already explored, skipping.",
          "Selection of required child node 'Z,v=1', by 'B,v=1' node skipped, because dependency/node is disabled.",
          "Selection of 'B,v=1' node completed, selection state is 'Not Selected'",
          "Requested selection of recommended node 'C,v=1', by 'P,v=1' node.",
          "Optional dependency to 'O1,v=1' from 'P,v=1' is visible, skipping.",
          "Requested selection of optional node 'O2,v=1', by 'P,v=1' node.",
          "Deselected node 'X,v=1'.",
          "Deselect 'X,v=1' because 'Y,v=1' is selected from the mutually exclusive group 'm'.",
          "Selection of 'P,v=1' node completed, selection state is 'Selected'"},
         // Only a peer that was selected is named.
         {"Deselect 'Y,v=1' because 'X,v=1' is selected from the mutually exclusive group 'm'."}},
        {"Select(P) skipping visible recommended",
         [](SelectionRulesTest&) {},
         [](SelectionRulesTest& t) { Select(t.graph, t.graph.root, true); },
         defaultSelection,
         {"Recommended dependency to 'B,v=1' from 'P,v=1' is visible, and skipped by "
          "skipSelectionOfVisibleRecommendedDependencies.",
          "Requested selection of recommended node 'C,v=1', by 'P,v=1' node."},
         {"Requested selection of recommended node 'B,v=1', by 'P,v=1' node."}},
        {"Deselect(A): the product requires it",
         selectAll,
         deselect("A"),
         nothingSelected,
         {"Deselected node 'A,v=1'.", "Requested deselection of child node 'D,v=1', by 'A,v=1' node.",
          "Requested deselection of parent node 'P,v=1', by 'A,v=1' node.",
          "Requested deselection of child node 'G1,v=1', by 'G,v=1' node."}},
        {"Deselect(G1): the group keeps G2",
         selectAll,
         deselect("G1"),
         "P+ A+ D+ B- Z-! C+ O1- O2+ G+ G1- G2+ X- Y+",
         {"Deselected node 'G1,v=1'."},
         {"Requested deselection of parent group node 'G,v=1', by 'G1,v=1' node."}},
        {"Deselect(G1), then G2: the empty group goes, the product stays",
         [](SelectionRulesTest& t) {
             // G1 goes during the preparation, so the action is just the removal of G2, the last
             // selected member of G. P recommends G and does not require it, so the loss of the
             // group stops there.
             Select(t.graph, t.graph.root, false);
             Deselect(t.graph, t.package.Node("G1"));
         },
         deselect("G2"),
         "P+ A+ D+ B- Z-! C+ O1- O2+ G- G1- G2- X- Y+",
         {"Requested deselection of parent group node 'G,v=1', by 'G2,v=1' node."},
         {"Deselected node 'P,v=1'."}},
        {"Deselect(X): not selected, nothing happens", selectAll, deselect("X"), defaultSelection, {}},
        {"Deselect(D): up through the required parents",
         selectAll,
         deselect("D"),
         nothingSelected,
         {"Requested deselection of parent node 'A,v=1', by 'D,v=1' node.",
          "Requested deselection of parent node 'P,v=1', by 'A,v=1' node."}},
        {"ignored edge: passed over, and D, turned on only below the failing B, is taken back",
         [](SelectionRulesTest& t) {
             // This is the edge from P to A. Disabled and ignored together, it lets P be selected
             // without A, although A is required. D is then reached through B alone, and when B
             // fails on Z nothing selected holds D.
             t.graph.root->children[0].data->enabled = false;
             t.graph.root->children[0].data->ignored = true;
         },
         selectAll,
         "P+ A- D- B- Z-! C+ O1- O2+ G+ G1+ G2+ X- Y+",
         {"Selection of child node 'A,v=1', by 'P,v=1' node skipped, because dependency is ignored.",
          "Selection of 'D,v=1' is taken back, no selected component holds it."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetNodes();
        c.before(*this);
        // Taken after the preparation, because selecting the product there logs many of the same
        // lines that the case expects or forbids.
        const qsizetype mark = Mark();
        c.action(*this);
        const QStringList logged = LevelSince(mark, "MESSAGE");
        EXPECT_EQ(Selection(graph), c.selection);
        for (const QString& line : c.lines) {
            EXPECT_TRUE(logged.contains(line)) << qPrintable(line);
        }
        for (const QString& line : c.absent) {
            EXPECT_FALSE(logged.contains(line)) << qPrintable(line);
        }
        if (c.lines.isEmpty()) {
            EXPECT_TRUE(logged.isEmpty()) << qPrintable(logged.join('\n'));
        }
        EXPECT_EQ(ExploredCount(package.pool), 0);
    }
}

// D is deselected in one graph while another graph also has a D. If the other one is selected, it
// satisfies A, so A and P stay on. If it is not, the deselection climbs from D through A to P and
// clears the whole selection, with one warning.
TEST_F(SelectionRulesTest, TwoGraphDeselectionCutsEdgesTheOtherGraphSatisfies)
{
    // The notation gives the requirement on D no version, so the warning is expected to print the
    // range of a default Dependency.
    const QString anyRange = DataModel::Dependency().GetVersion().ToString();
    for (const bool otherSelected : {true, false}) {
        SCOPED_TRACE(otherSelected ? "the other graph has D selected" : "the other graph has D, not selected");
        ResetNodes();
        Select(graph, graph.root, false);
        // This package has its own D node, so the graphs have to be matched by the component's
        // identity and not by node pointer.
        MemoryGraph otherPackage("Q(product): D req");
        ComponentGraph other = otherPackage.Graph("Q");
        BuildDependenciesFrom(other, other.root);
        if (otherSelected) {
            Select(other, other.root, false);
        }
        const qsizetype mark = Mark();
        Deselect(&graph, &other, package.Node("D"));

        const std::shared_ptr<DependencyData> fromA = package.Node("A")->children[0].data;
        const QString warning = "Can't resolve required dependency of node with id: 'A' and version: '1' to node with "
                                "id: 'D' and version: '" + anyRange + "'";
        if (otherSelected) {
            EXPECT_EQ(Selection(graph), "P+ A+ D- B- Z-! C+ O1- O2+ G+ G1+ G2+ X- Y+");
            // Both flags are needed here: A stays selected while its required child D is off, and
            // an ignored edge is passed over instead of failing the parent.
            EXPECT_FALSE(fromA->enabled);
            EXPECT_TRUE(fromA->ignored);
            EXPECT_TRUE(LevelSince(mark, "WARNING").isEmpty());
        } else {
            EXPECT_EQ(Selection(graph), nothingSelected);
            EXPECT_TRUE(fromA->enabled);
            EXPECT_EQ(LevelSince(mark, "WARNING"), QStringList{warning});
        }
        // B is not selected: its edge is left alone either way.
        EXPECT_TRUE(package.Node("B")->children[0].data->enabled);
        EXPECT_EQ(ExploredCount(package.pool), 0);
    }
}

TEST_F(SelectionRulesTest, TwoGraphDeselectionWithoutManifestWarnsAndKeepsTheSelection)
{
    Select(graph, graph.root, false);
    MemoryGraph otherPackage("Q(product)");
    ComponentGraph other = otherPackage.Graph("Q");
    package.Source("D").failure = "gone";
    const qsizetype mark = Mark();
    // A failed manifest load ends this call with a warning and an unchanged selection, whereas the
    // one-graph calls let the exception through.
    Deselect(&graph, &other, package.Node("D"));
    EXPECT_EQ(LevelSince(mark, "WARNING"),
              QStringList{"Can't load manifest: '/packages/memory/D/D.json' during coexistence deselection."});
    package.Source("D").failure.clear();
    EXPECT_EQ(Selection(graph), defaultSelection);
    // D can be loaded again by now, so it is the null argument that makes each of these calls
    // leave the selection alone.
    Deselect(nullptr, &other, package.Node("D"));
    Deselect(&graph, nullptr, package.Node("D"));
    Deselect(&graph, &other, nullptr);
    EXPECT_EQ(Selection(graph), defaultSelection);
}

TEST_F(SelectionRulesTest, MarksAndSelectionsComeBackWhenAManifestLoadThrowsMidWalk)
{
    package.Source("C").failure = "damaged";
    EXPECT_THROW(Select(graph, graph.root, false), Core::CoreException);
    package.Source("C").failure.clear();
    EXPECT_EQ(ExploredCount(package.pool), 0);
    EXPECT_EQ(Selection(graph), nothingSelected); // A and D were selected before C was reached

    Select(graph, graph.root, false);
    package.Source("C").failure = "damaged";
    // Just the marks are checked after this throw; how much of the selection remains is left open.
    EXPECT_THROW(Deselect(graph, graph.root), Core::CoreException);
    package.Source("C").failure.clear();
    EXPECT_EQ(ExploredCount(package.pool), 0);
}

// A small graph of the notation, built, with mutually exclusive groups.
class SmallGraphTest : public Testing::LogLinesTest {
protected:
    // The nodes belong to the package, so it must outlive the returned graph.
    ComponentGraph Built(MemoryGraph& package)
    {
        ComponentGraph graph = package.Graph();
        BuildDependenciesFrom(graph, graph.root);
        package.LinkMutuallyExclusiveGroups();
        return graph;
    }
};

TEST_F(SmallGraphTest, DependencyKindsAndVisibility)
{
    struct Case {
        const char* notation;
        bool skip;
        QString selection;
    };
    // A failing child takes its parent down when it is required, but not when it is recommended.
    // Visibility may stand on the edge or on the component, with the same effect: a visible
    // optional child is left out, and a visible recommended one is left out when skip is set. With
    // no visibility given, the child is treated as hidden and selected.
    const Case cases[] = {
        {"P(product): C req\nC: Z req", false, "P- C- Z-!"},
        {"P(product): C req\nC: Z rec", false, "P+ C+ Z-!"},
        {"P(product): C rec visible", false, "P+ C+"},
        {"P(product): C rec visible", true, "P+ C-"},
        {"C(visible)\nP(product): C rec", true, "P+ C-"},
        {"P(product): C rec", true, "P+ C+"},
        {"P(product): C opt hidden", false, "P+ C+"},
        {"P(product): C opt visible", false, "P+ C-"},
        {"C(visible)\nP(product): C opt", false, "P+ C-"},
        {"P(product): C opt", false, "P+ C+"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.notation) + (c.skip ? " (skip)" : ""));
        MemoryGraph package(c.notation);
        // Z occurs in the first two notations only, and unversioned components get version 1.
        if (package.pool.GetIndexes().contains(ObjectIndex{"Z", Core::Version("1"), {}})) {
            package.Disable("Z");
        }
        ComponentGraph graph = Built(package);
        Select(graph, graph.root, c.skip);
        EXPECT_EQ(Selection(graph), c.selection);
    }
}

TEST_F(SmallGraphTest, DiamondSelectsTheSharedChildOnce)
{
    MemoryGraph package("P(product): B req; C req\nB: D req\nC: D req");
    ComponentGraph graph = Built(package);
    const qsizetype mark = Mark();
    Select(graph, graph.root, false);
    EXPECT_EQ(Selection(graph), "P+ B+ D+ C+");
    // D is reached through B and again through C. The second visit must stop at the mark, yet
    // still let C count its requirement as met.
    EXPECT_EQ(LevelSince(mark, "MESSAGE").count("Node 'D,v=1' is already explored, skipping."), 1);
    EXPECT_EQ(LevelSince(mark, "MESSAGE").count("Selection of 'D,v=1' node completed, selection state is 'Selected'"), 1);
}

TEST_F(SmallGraphTest, FailedSelectionTakesBackWhatItTurnedOn)
{
    // P fails (A requires the disabled Z); R, recommended and turned on on the
    // way, goes back, and the previously selected S stays.
    MemoryGraph package("P(product): A req; R rec; S rec\nA: Z req\nR: RC req");
    package.Disable("Z");
    ComponentGraph graph = Built(package);
    package.Node("S")->selectionState = 1;
    Select(graph, graph.root, false);
    // Taking back means restoring the earlier state, not clearing it: S was on before the walk, so
    // it stays on although its parent P is off.
    EXPECT_EQ(Selection(graph), "P- A- Z-! R- RC- S+");
}

TEST_F(SmallGraphTest, MutuallyExclusiveMemberThatCannotBeSelectedLeavesTheGroupAlone)
{
    MemoryGraph package("P(product): X,Y opt visible mx=m\nX: XC req\nY: YC req");
    ComponentGraph graph = Built(package);
    // X and Y are visible optional components, so selecting the product leaves both off and the
    // test can turn them on one at a time.
    Select(graph, graph.root, false);
    Select(graph, package.Node("X"), false);
    const QString before = Selection(graph);
    ASSERT_EQ(before, "P+ X+ XC+ Y- YC-");

    package.Disable("YC");
    const qsizetype mark = Mark();
    Select(graph, package.Node("Y"), false);
    EXPECT_EQ(Selection(graph), "P+ X+ XC+ Y- YC-!");
    // The end state alone could hide X being turned off and on again. The log shows that X is not
    // touched until Y's own requirements are met.
    EXPECT_FALSE(LevelSince(mark, "MESSAGE").contains("Deselected node 'X,v=1'."));

    // Once Y can be selected, X and what only X held give way.
    package.Node("YC")->SetDisableState(DisableState::notDisabled, {}, {});
    Select(graph, package.Node("Y"), false);
    EXPECT_EQ(Selection(graph), "P+ X- XC- Y+ YC+");
}

TEST_F(SmallGraphTest, RequiredChildTakenAwayByAPeerLaterInTheWalkFailsItsParent)
{
    // M requires both members of one group: the second deselects the first,
    // so M cannot be selected.
    MemoryGraph package("P(product): M rec\nM: X,Y req mx=m");
    ComponentGraph graph = Built(package);
    // X is on when M's walk passes it and is lost when Y follows, so a check made right after each
    // child would miss it. Y goes back together with M, while P, which recommends M, stays.
    Select(graph, graph.root, false);
    EXPECT_EQ(Selection(graph), "P+ M- X- Y-");
}

TEST_F(SmallGraphTest, HandLinkedCyclesEnd)
{
    MemoryGraph package("P(product): A req\nA: B req");
    ComponentGraph graph = Built(package);
    ComponentNode* a = package.Node("A");
    ComponentNode* b = package.Node("B");
    const auto back = std::make_shared<DependencyData>(DataModel::DependencyType::required,
                                                       DataModel::Dependency().GetVersion(), 2);
    // The closing edge is entered in both directions with one shared DependencyData, so walks down
    // from B and up from A see the same flags.
    b->children.append(ComponentEdge{a, back});
    a->parents.append(ComponentEdge{b, back});

    Select(graph, a, false); // B sees A explored and not selected yet
    EXPECT_FALSE(a->IsSelected());
    EXPECT_FALSE(b->IsSelected());

    // With A already selected, B finds its requirement met when the walk comes back round to A, so
    // both end up selected.
    a->selectionState = 1;
    Select(graph, a, false);
    EXPECT_TRUE(a->IsSelected());
    EXPECT_TRUE(b->IsSelected());

    // A requires B and B requires A, so the deselection runs round the ring and has to stop at
    // nodes it has already handled.
    Deselect(graph, b);
    EXPECT_FALSE(a->IsSelected());
    EXPECT_FALSE(b->IsSelected());
}

TEST_F(SmallGraphTest, DeselectKeepsChildrenThatAnotherSelectedParentHolds)
{
    // S hangs from both A and B, T from A alone. Deselecting A therefore drops T but keeps S,
    // since even an optional edge from the selected B is enough to hold it.
    MemoryGraph package("P(product): A rec; B rec\nA: S rec; T rec\nB: S opt hidden");
    ComponentGraph graph = Built(package);
    Select(graph, graph.root, false);
    ASSERT_EQ(Selection(graph), "P+ A+ S+ T+ B+");
    Deselect(graph, package.Node("A"));
    EXPECT_EQ(Selection(graph), "P+ A- S+ T- B+");

    const qsizetype mark = Mark();
    Deselect(graph, package.Node("A")); // not selected any more: nothing, not a line
    package.Disable("T");
    Deselect(graph, package.Node("T"));
    EXPECT_TRUE(LinesSince(mark).isEmpty());
}

} // namespace
} // namespace ZolvaInstaller::InstallClient
