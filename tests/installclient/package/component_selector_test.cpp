/*
 * Checks how the component selector changes the selection of a dependency graph and which signals
 * it answers with. Small graphs written as text are built into a pool of nodes, the selector works
 * on them, and the pool is read back as one line of pluses and minuses. Later tests compare
 * select-all with selecting node by node, and count node visits so that the cost of a walk stays
 * bounded. The last fixture puts the selector on a worker thread and sends it queued requests;
 * there, results may be read only after Drain().
 */
#include "installclient/package/component_selector.h"

#include "installclient/engine/dependency_builder.h"
#include "installclient/engine/graph_state.h"
#include "installclient/engine/graph_walk.h"
#include "installclient/engine/selection.h"
#include "tests/support/graph_generator.h"
#include "tests/support/graph_notation.h"
#include "tests/support/log_lines_test.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace ZolvaInstaller::InstallClient {
namespace component_selector_test {
namespace {

using Testing::MemoryGraph;

// The pool's nodes in pool order as "id+" (selected) or "id-"; versions
// other than 1 are written "id@version".
QString Selection(const NodePool& pool)
{
    // In the expected strings below the nodes stand sorted by id and then by version, so "A- A@2-
    // A@3+" means that of three versions of A only version 3 is selected.
    QStringList nodes;
    pool.Traverse([&](ComponentNode* node) {
        const ObjectIndex index = node->GetIndex();
        const QString version = index.version.ToString();
        const QString name = version == "1" ? index.id : index.id + "@" + version;
        nodes.append(name + (node->IsSelected() ? "+" : "-"));
    });
    return nodes.join(' ');
}

// Builds the dependencies from the root and then links the groups of components that exclude each
// other. The returned graph works on the package's own nodes, which is why the tests read the
// result from package.pool; the package has to outlive the graph.
ComponentGraph Built(MemoryGraph& package, const QString& root = "P")
{
    ComponentGraph graph = package.Graph(root);
    BuildDependenciesFrom(graph, graph.root);
    package.LinkMutuallyExclusiveGroups();
    return graph;
}

// A node's key as the facade sends it.
Index KeyOf(const ComponentNode* node)
{
    const ObjectIndex index = node->GetIndex();
    return {index.id, index.version, index.language};
}

// Each name must exist in the package, because KeyOf() dereferences the node it is given.
QList<Index> Indexes(const MemoryGraph& package, const QStringList& names)
{
    QList<Index> indexes;
    for (const QString& name : names) {
        indexes.append(KeyOf(package.Node(name)));
    }
    return indexes;
}

// Drops version and language but keeps the order, so comparing the result with a list of ids also
// checks the order in which they were reported.
QStringList Ids(const QList<Index>& indexes)
{
    QStringList ids;
    for (const Index& index : indexes) {
        ids.append(std::get<0>(index));
    }
    return ids;
}

// Selector and spies live on the test's own thread, so a signal is counted by the time the call
// that emits it returns. The spies take the selector's address and are therefore declared after
// it.
class ComponentSelectorTest : public Testing::LogLinesTest {
protected:
    ComponentSelector selector;
    QSignalSpy changed{&selector, &ComponentSelector::ComponentsSelectionChanged};
    QSignalSpy tried{&selector, &ComponentSelector::ComponentsDeselectionTried};
};

TEST_F(ComponentSelectorTest, SelectPullsInTheParentsItNeedsAndThenTheProduct)
{
    // In the notation a line names a node and then its dependencies with their kind and
    // visibility. In the second row C hangs below A and B; only A is listed, so A is selected and
    // B is not, and the walk goes on from A to its single parent X and to the product.
    const struct {
        const char* what;
        const char* notation;
        QString node;
        QStringList parents;
        QString selection;
    } cases[] = {
        {"the only parent is pulled in although the list is empty",
         "P(product): A opt visible\nA: C opt visible",
         "C",
         {},
         "A+ C+ P+"},
        {"of two parents only the listed one, and the walk goes on above it",
         "P(product): X opt visible; B opt visible\nX: A opt visible\nA: C opt visible\nB: C opt visible",
         "C",
         {"A"},
         "A+ B- C+ P+ X+"},
        {"of two parents none when none is listed, and nothing above them",
         "P(product): X opt visible; B opt visible\nX: A opt visible\nA: C opt visible\nB: C opt visible",
         "C",
         {},
         "A- B- C+ P+ X-"},
        {"a group member stays selected when the product prefers another",
         "P(product): X,Y rec hidden mx=m",
         "X",
         {},
         "P+ X+ Y-"},
        {"the product's visible recommended dependencies stay out",
         "P(product): A opt visible; R rec visible",
         "A",
         {},
         "A+ P+ R-"},
    };
    for (const auto& c : cases) {
        MemoryGraph package(c.notation);
        ComponentGraph graph = Built(package);
        changed.clear();
        // The last argument lists the parents the caller wants. It matters only where there is a
        // choice: a single parent is taken even when the list is empty.
        selector.Select(&graph, KeyOf(package.Node(c.node)), Indexes(package, c.parents));
        EXPECT_EQ(Selection(package.pool), c.selection) << c.what;
        EXPECT_EQ(changed.count(), 1) << c.what;
        // Marks left on the nodes would make later walks take them for settled, so none may remain
        // after a selection.
        EXPECT_EQ(Testing::ExploredCount(package.pool), 0) << c.what;
    }
}

TEST_F(ComponentSelectorTest, SelectingASelectedNodeChangesNothingAndStillAnswers)
{
    MemoryGraph package("P(product): A rec visible; B opt visible");
    ComponentGraph graph = Built(package);
    // Selecting the product brings in A, which it recommends, and leaves the optional B out, so A
    // is already selected when it is asked for below.
    InstallClient::Select(graph, graph.root, false);
    const QString before = Selection(package.pool);
    const qsizetype mark = Mark();
    selector.Select(&graph, KeyOf(package.Node("A")), {});
    EXPECT_EQ(Selection(package.pool), before);
    // The caller gets its answer even though nothing changed; one that waits for the signal would
    // otherwise wait without end.
    EXPECT_EQ(changed.count(), 1);
    // No selection rule ran.
    EXPECT_EQ(LinesSince(mark).filter("node completed").size(), 0) << qPrintable(LinesSince(mark).join('\n'));
}

TEST_F(ComponentSelectorTest, SelectByListSelectsTheHighestVersionOfKnownIds)
{
    // The last two lines add versions 3 and 2 of A, which nothing depends on. Asking for the plain
    // id "A" must find version 3 although the product depends on version 1.
    MemoryGraph package("P(product): A opt visible; B opt visible; H opt hidden\nH: D opt visible\nA@3\nA@2");
    ComponentGraph graph = Built(package);
    const struct {
        const char* what;
        QStringList ids;
        bool deselectRoot;
        bool answer;
        QStringList notSelected; // after "earlier"
        QString selection;
    } cases[] = {
        {"an empty list keeps the selection", {}, true, true, {}, "A- A@2- A@3- B+ D- H- P+"},
        {"the highest version, the product deselected first", {"A"}, true, true, {}, "A- A@2- A@3+ B- D- H+ P+"},
        {"added to the selection", {"A"}, false, true, {}, "A- A@2- A@3+ B+ D- H- P+"},
        {"an unknown id is listed; the known ones are selected, not the product",
         {"nope", "A"},
         true,
         false,
         {"nope"},
         "A- A@2- A@3+ B- D- H- P-"},
        {"every hidden ancestor is selected", {"D"}, true, true, {}, "A- A@2- A@3- B- D+ H+ P+"},
    };
    for (const auto& c : cases) {
        // The rows share one graph, so each begins by clearing what the one before it selected.
        ResetGraphState(&graph);
        InstallClient::Select(graph, package.Node("B"), false);
        // The product is marked directly instead of through Select(), so none of its selection
        // rules run. Each row thus starts with just B and P selected, as the result of the empty
        // list in the first row shows.
        graph.root->selectionState = 1;
        // The list arrives with an entry in it, so the comparison shows that unknown ids are
        // appended and that what the caller had collected is kept.
        QList<QString> notSelected{"earlier"};
        EXPECT_EQ(selector.SelectByList(&graph, c.ids, notSelected, c.deselectRoot), c.answer) << c.what;
        EXPECT_EQ(notSelected, QStringList{"earlier"} + c.notSelected) << c.what;
        EXPECT_EQ(Selection(package.pool), c.selection) << c.what;
    }
    // Selecting by list answers through its return value and the list of unknown ids, not through
    // a signal.
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(ComponentSelectorTest, BrokenGraphsAndUnknownNodesAreLoggedAndAnsweredWithNothing)
{
    MemoryGraph package("P(product): A rec visible");
    ComponentGraph graph = Built(package);
    // Each of these two graphs lacks one half, the pool or the root. Both share their other half
    // with the intact graph, so a call that went on in spite of the missing part would show in the
    // selection.
    ComponentGraph withoutPool(graph.root, nullptr);
    ComponentGraph withoutRoot(nullptr, &package.pool);
    const Index a = KeyOf(package.Node("A"));
    // The language is set so that it appears in the message as "l=de"; the key of A has none, and
    // its message ends after the version.
    const Index unknown{"nope", Core::Version(QString("2")), "de"};
    const struct {
        const char* what;
        std::function<void()> call;
        QString error;
    } cases[] = {
        {"select, no pool", [&] { selector.Select(&withoutPool, a, {}); },
         "Can't select component node 'A,v=1', because graph is broken."},
        {"select, no root", [&] { selector.Select(&withoutRoot, a, {}); },
         "Can't select component node 'A,v=1', because graph is broken."},
        {"select, unknown", [&] { selector.Select(&graph, unknown, {}); },
         "Failed to find component node 'nope,v=2,l=de' in nodes pool."},
        {"select all, no graph", [&] { selector.SelectAll(nullptr); },
         "Can't select all component nodes, because graph is broken."},
        {"select all, no pool", [&] { selector.SelectAll(&withoutPool); },
         "Can't select all component nodes, because graph is broken."},
        {"deselect, no pool", [&] { selector.Deselect(&withoutPool, a); },
         "Can't deselect component node 'A,v=1', because graph is broken."},
        {"deselect, unknown", [&] { selector.Deselect(&graph, unknown); },
         "Failed to find component node 'nope,v=2,l=de' in nodes pool."},
        {"try to deselect, unknown: the deselection says so", [&] { selector.TryToDeselect(&graph, unknown, {}); },
         "Failed to find component node 'nope,v=2,l=de' in nodes pool."},
        {"select by list, no root",
         [&] {
             QList<QString> notSelected;
             EXPECT_FALSE(selector.SelectByList(&withoutRoot, {"A"}, notSelected));
         },
         "Can't select component nodes by list, because graph is broken."},
    };
    for (const auto& c : cases) {
        const qsizetype mark = Mark();
        c.call();
        // The whole list is compared, so a second error line for the same call would fail the test
        // as well.
        EXPECT_EQ(LevelSince(mark, "ERROR"), QStringList{c.error}) << c.what;
    }
    // A request that could not be carried out sends neither signal; the error line is its only
    // trace.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(tried.count(), 0);

    // Without a pool a deselection attempt does nothing at all.
    InstallClient::Select(graph, graph.root, false);
    // Unlike the other calls on a graph without a pool, this one does not even log an error. The
    // product was selected first, so that an unwanted deselection could be seen.
    const qsizetype mark = Mark();
    selector.TryToDeselect(&withoutPool, a, {});
    EXPECT_TRUE(LinesSince(mark).isEmpty()) << qPrintable(LinesSince(mark).join('\n'));
    EXPECT_EQ(Selection(package.pool), "A+ P+");
    EXPECT_EQ(changed.count() + tried.count(), 0);
}

TEST_F(ComponentSelectorTest, TryToDeselectReportsTheSelectedVisibleComponentsThatDependOnTheNode)
{
    // Each ancestor is sorted by its own edge towards the node. In the third row G requires A and
    // A merely recommends C, so G is reported as required and A in the other list. In the first
    // row A recommends C but also requires M, which requires C, and the stronger edge wins.
    const struct {
        const char* what;
        const char* notation;
        QStringList ignored;
        QStringList required;
        QStringList recommendedAndOptional;
    } cases[] = {
        {"a parent both required and recommended stands in the required list only",
         "P(product): A rec visible\nA: C rec visible; M req visible\nM: C req visible",
         {},
         {"M", "A"},
         {}},
        {"recommended and optional parents, in the order met",
         "P(product): B rec visible; A rec visible\nA: C rec visible\nB: C opt visible",
         {},
         {},
         {"B", "A"}},
        {"grandparents count", "P(product): G rec visible\nG: A req visible\nA: C rec visible", {}, {"G"}, {"A"}},
        {"ignored, hidden, unselected parents and products are not reported",
         "P(product): C rec visible; A rec visible; H rec hidden; U opt visible\nA: C req visible\nH: C req "
         "visible\nU: C req visible",
         {"A"},
         {},
         {}},
    };
    for (const auto& c : cases) {
        MemoryGraph package(c.notation);
        ComponentGraph graph = Built(package);
        InstallClient::Select(graph, graph.root, false);
        // Deselecting a node that was never selected would prove nothing, so the starting point is
        // checked.
        ASSERT_TRUE(package.Node("C")->IsSelected()) << c.what;
        changed.clear();
        tried.clear();
        const Index node = KeyOf(package.Node("C"));
        selector.TryToDeselect(&graph, node, Indexes(package, c.ignored));
        // There are two outcomes and they exclude each other: with dependants to report, the
        // selector sends the question and leaves C selected; with none, it deselects C at once and
        // reports the change.
        const bool reported = !c.required.isEmpty() || !c.recommendedAndOptional.isEmpty();
        ASSERT_EQ(tried.count(), reported ? 1 : 0) << c.what;
        EXPECT_EQ(changed.count(), reported ? 0 : 1) << c.what;
        EXPECT_EQ(package.Node("C")->IsSelected(), reported) << c.what;
        if (reported) {
            const QList<QVariant> answer = tried.first();
            // The signal carries the node, then the parents that require it, then those that
            // recommend it or have it as an option.
            EXPECT_EQ(answer[0].value<Index>(), node) << c.what;
            EXPECT_EQ(Ids(answer[1].value<QList<Index>>()), c.required) << c.what;
            EXPECT_EQ(Ids(answer[2].value<QList<Index>>()), c.recommendedAndOptional) << c.what;
        }
    }
}

TEST_F(ComponentSelectorTest, SelectAllAndSelectByListCalledDirectlyAnswerOnlyWhenAsked)
{
    MemoryGraph package("P(product): A opt visible; B rec visible\nA: C opt visible");
    ComponentGraph graph = Built(package);
    // With the second argument true the caller gets the result when the call returns, and no
    // signal is sent. Left out, as further down, it makes the same work end in one signal.
    selector.SelectAll(&graph, true);
    EXPECT_EQ(Selection(package.pool), "A+ B+ C+ P+");
    QList<QString> notSelected;
    EXPECT_TRUE(selector.SelectByList(&graph, {"C"}, notSelected));
    EXPECT_EQ(changed.count(), 0);
    selector.SelectAll(&graph);
    EXPECT_EQ(changed.count(), 1);
}

// What selecting every node of the graph on its own gives, node by node in
// the order select-all walks them (each node once, before its children).
QString SelectedOneByOne(ComponentGraph& graph, const NodePool& pool)
{
    QSet<ComponentNode*> entered;
    QList<ComponentNode*> stack{graph.root};
    while (!stack.isEmpty()) {
        ComponentNode* node = stack.takeLast();
        // A node with several parents is put on the stack once for each edge that leads to it;
        // everything after its first arrival is dropped here.
        if (!node || entered.contains(node)) {
            continue;
        }
        entered.insert(node);
        // Each node gets a selection call of its own, in contrast to select-all, which keeps its
        // marks over the whole walk.
        InstallClient::Select(graph, node, false);
        // The children are pushed last to first, so that the stack gives them back in their listed
        // order.
        for (auto edge = node->children.crbegin(); edge != node->children.crend(); ++edge) {
            stack.append(edge->node);
        }
    }
    return Selection(pool);
}

// Select-all shares its marks over the whole walk; a node's failed selection
// must not leave what it explored looking settled to the nodes after it.
// In every graph A fails (it requires the disabled Y) and B needs only X.
TEST_F(ComponentSelectorTest, SelectAllSelectsWhatSelectingEachNodeOnItsOwnSelects)
{
    // The destructor turns logging on again however the test is left, also by a failed ASSERT.
    struct LogOff {
        LogOff() { Core::Log::SetOffLogLevel(true); }
        ~LogOff() { Core::Log::SetOffLogLevel(false); }
    } logOff;
    // In the first row A explores X and then fails on the disabled Y. B still needs X afterwards,
    // so X must end up selected: "A- B+ X+ Y-". In the last row the failing requirements sit on N,
    // and A, which only recommends N, is selected all the same.
    const struct {
        const char* notation;
        const char* expected;
    } cases[] = {
        {"P(product): B rec; A rec; C rec\nA: X req; Y req\nB: X req", "A- B+ C+ P+ X+ Y-"},
        {"P(product): A rec; B rec; C rec\nA: X req; Y req\nB: X req", "A- B+ C+ P+ X+ Y-"},
        {"P(product): A opt visible; B opt visible\nA: X req; Y req\nB: X req", "A- B+ P+ X+ Y-"},
        {"P(product): A rec; B opt visible\nA: N rec\nN: X req; Y req\nB: X req", "A+ B+ N- P+ X+ Y-"},
    };
    for (const auto& testCase : cases) {
        MemoryGraph package(testCase.notation);
        package.Disable("Y");
        ComponentGraph graph = Built(package);
        selector.SelectAll(&graph, true);
        // Selecting changes the nodes themselves, so the comparison needs a second package made
        // from the same text.
        MemoryGraph reference(testCase.notation);
        reference.Disable("Y");
        ComponentGraph referenceGraph = Built(reference);
        const QString oneByOne = SelectedOneByOne(referenceGraph, reference.pool);
        // The reference is checked against a written result too. Comparing only the two computed
        // ones would let a mistake common to both go unnoticed.
        EXPECT_EQ(oneByOne, testCase.expected) << testCase.notation;
        EXPECT_EQ(Selection(package.pool), oneByOne) << testCase.notation;
        EXPECT_EQ(Testing::ExploredCount(package.pool), 0) << testCase.notation;
    }
    // Random graphs with mixed edges and every fifth component disabled.
    for (quint32 seed = 1; seed <= 200; ++seed) {
        // The same seed has to give the same graph twice, once for select-all and once for the
        // reference. The first disabled component is seed % 5 + 1, so seed 7 disables c3, c8, c13
        // and c18.
        const auto make = [seed](MemoryGraph& package) {
            Testing::Generate(package, Testing::GraphShape::random, 20, seed, Testing::EdgeMix::mixed);
            for (int i = int(seed % 5) + 1; i < 20; i += 5) {
                package.Disable(QString("c%1").arg(i));
            }
        };
        MemoryGraph package;
        make(package);
        ComponentGraph graph = Built(package, "root");
        selector.SelectAll(&graph, true);
        MemoryGraph reference;
        make(reference);
        ComponentGraph referenceGraph = Built(reference, "root");
        // The seed in the message is enough to build the failing graph again.
        EXPECT_EQ(Selection(package.pool), SelectedOneByOne(referenceGraph, reference.pool)) << "seed " << seed;
    }
}

// The shapes of the selector's walks: a diamond lattice of width 2 has
// 2^depth paths from the root to its bottom node but only 2 * depth + 2
// nodes, so a walk that enters a node once per path never ends at depth 20.
// Both walks must enter every node exactly once.
TEST_F(ComponentSelectorTest, WalksEnterEachNodeOfALatticeOnce)
{
    struct LogOff {
        LogOff() { Core::Log::SetOffLogLevel(true); }
        ~LogOff() { Core::Log::SetOffLogLevel(false); }
    } logOff;
    for (const int depth : {10, 15, 20}) {
        MemoryGraph package;
        Testing::GenerateDiamondLattice(package, depth);
        // Visible components, so that every ancestor of the bottom counts.
        package.pool.Traverse([](ComponentNode* node) { node->GetManifest()->SetVisible(true); });
        ComponentGraph graph = Built(package, "root");
        const qint64 nodes = package.pool.GetCount();
        // For depth 20 this is 42 nodes, against 2^20 = 1048576 paths. The exact count also makes
        // the comparisons with the visit counter below meaningful.
        ASSERT_EQ(nodes, 2 * depth + 2);

        QElapsedTimer timer;
        timer.start();
        // The function returns a reference to the calling thread's counter, so it can be set to
        // zero here. That works because the selector is called directly on this thread.
        ThreadSelectorNodeVisits() = 0;
        selector.SelectAll(&graph);
        EXPECT_EQ(ThreadSelectorNodeVisits(), nodes) << "depth " << depth;
        // Entering each node once must not cost completeness: no node may be left unselected.
        EXPECT_EQ(Selection(package.pool).count('-'), 0) << "depth " << depth;

        // The counter starts again, so that the deselection's walk up from the bottom is measured
        // apart from the walk of select-all.
        ThreadSelectorNodeVisits() = 0;
        tried.clear();
        selector.TryToDeselect(&graph, KeyOf(package.Node("bottom")), {});
        EXPECT_EQ(ThreadSelectorNodeVisits(), nodes) << "depth " << depth;
        ASSERT_EQ(tried.count(), 1);
        // Every layer node requires what lies below it; the root is a product.
        EXPECT_EQ(tried.first()[1].value<QList<Index>>().size(), 2 * depth) << "depth " << depth;
        // The time of both walks goes into the test report only. The checks rest on visit counts,
        // which do not depend on the machine.
        RecordProperty("depth" + std::to_string(depth) + "_ms", std::to_string(timer.elapsed()));
    }
}

// Taking one component out and putting it back costs the nodes that change
// and their edges, not the product's size: a product of 10 components and
// one of 2,000 do the same work (the same node arrivals, no pass over the
// pool).
TEST_F(ComponentSelectorTest, ToggleOfOneComponentCostsTheSameWhateverTheProductsSize)
{
    struct LogOff {
        LogOff() { Core::Log::SetOffLogLevel(true); }
        ~LogOff() { Core::Log::SetOffLogLevel(false); }
    } logOff;
    // Holds what one toggle costs, as differences of counters rather than as time.
    struct Cost {
        qint64 visits = 0;
        qint64 poolResets = 0;
    };
    // Builds a product with the given number of components, takes c7 out and puts it back, and
    // returns the work that took. The number has to be at least 7, because c7 carries the extra
    // dependency d7.
    const auto toggleCost = [this](int components) {
        QStringList children;
        for (int i = 1; i <= components; ++i) {
            children.append(QString("c%1").arg(i));
        }
        // The names joined by commas share the words behind them, so c1, c2 and so on are all
        // visible recommended dependencies of P. Only c7 has something below it.
        MemoryGraph package("P(product): " + children.join(',') + " rec visible\nc7: d7 req");
        ComponentGraph graph = Built(package);
        selector.SelectAll(&graph, true);
        const Index leaf = KeyOf(package.Node("c7"));
        // This is a copy on purpose. The function hands out the live counters, and a reference
        // taken here would move along and make each difference zero.
        const WalkCounters before = ThreadWalkCounters();
        const qint64 selectorBefore = ThreadSelectorNodeVisits();
        selector.Deselect(&graph, leaf);
        EXPECT_FALSE(package.Node("c7")->IsSelected());
        EXPECT_FALSE(package.Node("d7")->IsSelected()) << "what only c7 held goes with it";
        EXPECT_TRUE(package.Node("P")->IsSelected());
        selector.Select(&graph, leaf, {});
        EXPECT_TRUE(package.Node("c7")->IsSelected());
        EXPECT_TRUE(package.Node("d7")->IsSelected());
        // After the toggle everything is selected again, so the measured work is that of a full
        // round trip.
        EXPECT_EQ(Selection(package.pool).count('-'), 0);
        const WalkCounters& after = ThreadWalkCounters();
        // Node arrivals are counted in two places, by the graph walks and by the selector itself.
        // Both are added up, so that work moved from one to the other does not look like a saving.
        return Cost{after.nodeVisits - before.nodeVisits + ThreadSelectorNodeVisits() - selectorBefore,
                    after.poolResets - before.poolResets};
    };
    const Cost small = toggleCost(10);
    const Cost large = toggleCost(2000);
    // Equal counts would also come out if nothing had been counted at all, which this rules out.
    EXPECT_GT(small.visits, 0);
    EXPECT_EQ(large.visits, small.visits);
    EXPECT_EQ(small.poolResets, 0);
    EXPECT_EQ(large.poolResets, 0);
}

// The selector on its own thread, driven as the facade drives it: requests
// are signals of an object on the main thread, answers come back queued.
class Facade : public QObject {
    Q_OBJECT
signals:
    // The graph crosses the threads as a plain pointer and is not copied. Once a request is sent,
    // the test must leave the graph alone, and keep it alive, until the worker has handled it.
    void RequestComponentSelection(ZolvaInstaller::InstallClient::ComponentGraph* graph,
                                   const ZolvaInstaller::InstallClient::Index& node,
                                   const QList<ZolvaInstaller::InstallClient::Index>& parents);
    void RequestAllComponentsSelection(ZolvaInstaller::InstallClient::ComponentGraph* graph, bool syncMode);
    void RequestComponentDeselection(ZolvaInstaller::InstallClient::ComponentGraph* graph,
                                     const ZolvaInstaller::InstallClient::Index& node);
    void TryComponentDeselection(ZolvaInstaller::InstallClient::ComponentGraph* graph,
                                 const ZolvaInstaller::InstallClient::Index& node,
                                 const QList<ZolvaInstaller::InstallClient::Index>& ignored);
    // The selector's two answers are passed on through these signals, so the spies can watch an
    // object that lives on the main thread.
    void ComponentsSelectionChanged();
    void ComponentsDeselectionTried(const ZolvaInstaller::InstallClient::Index& component,
                                    const QList<ZolvaInstaller::InstallClient::Index>& requiredParents,
                                    const QList<ZolvaInstaller::InstallClient::Index>& otherParents);
};

// Fixture with the selector on a worker thread and the facade on the main thread. Requests go one
// way and answers the other as queued events, so a test emits a request, calls Drain() and only
// then looks at the spies.
class SelectorOnWorkerTest : public Testing::LogLinesTest {
protected:
    void SetUp() override
    {
        LogLinesTest::SetUp();
        // The selector has no parent, because Qt does not move an object with a parent to another
        // thread. It is freed by the connection to the thread's finished signal.
        auto* selector = new ComponentSelector;
        worker.start();
        selector->moveToThread(&worker);
        QObject::connect(&worker, &QThread::finished, selector, &QObject::deleteLater);
        // Sender and receiver belong to different threads, so Qt queues these calls: an emit
        // returns at once and the selector does the work on the worker.
        QObject::connect(&facade, &Facade::RequestComponentSelection, selector, &ComponentSelector::Select);
        QObject::connect(&facade, &Facade::RequestAllComponentsSelection, selector, &ComponentSelector::SelectAll);
        QObject::connect(&facade, &Facade::RequestComponentDeselection, selector, &ComponentSelector::Deselect);
        QObject::connect(&facade, &Facade::TryComponentDeselection, selector, &ComponentSelector::TryToDeselect);
        // A signal connected to a signal: it is emitted on the worker, and the facade sends it
        // again on the main thread once queued events are delivered there.
        QObject::connect(selector, &ComponentSelector::ComponentsSelectionChanged, &facade,
                         &Facade::ComponentsSelectionChanged);
        QObject::connect(selector, &ComponentSelector::ComponentsDeselectionTried, &facade,
                         &Facade::ComponentsDeselectionTried);
        // The local variable hides the member of the same name, hence the explicit this.
        this->selector = selector;
    }
    void TearDown() override
    {
        // The event loop is told to end and the thread is then waited for. Destroying a QThread
        // that still runs would end the program.
        worker.quit();
        worker.wait();
        LogLinesTest::TearDown();
    }

    // Returns once the worker has handled every request sent so far and
    // the answers it sent have been delivered here.
    void Drain()
    {
        // Events for one receiver are handled in the order they were posted, so when this empty
        // call has run, the requests sent before it are done. The call blocks until then, which
        // works only because the selector lives on another thread.
        QMetaObject::invokeMethod(
            selector, [] {}, Qt::BlockingQueuedConnection);
        // The test runs no event loop of its own, so the answers would stay in the main thread's
        // queue without this.
        QCoreApplication::sendPostedEvents();
    }

    // Declared before the facade and the spies, the thread is destroyed after them; TearDown() has
    // stopped it by then.
    QThread worker;
    ComponentSelector* selector = nullptr;
    Facade facade;
    QSignalSpy changed{&facade, &Facade::ComponentsSelectionChanged};
    QSignalSpy tried{&facade, &Facade::ComponentsDeselectionTried};
};

TEST_F(SelectorOnWorkerTest, EachQueuedRequestIsAnsweredAsTheTableSays)
{
    const auto throwStd = [] { throw std::runtime_error("the disk is gone"); };
    const struct {
        // For each row, prepare changes the fresh graph on the main thread, request sends one
        // signal, and the numbers say how often each answer has to arrive. A selection stopped by
        // an exception still reports a change besides its error, while a deselection attempt
        // stopped by one sends no answer.
        const char* what;
        std::function<void(MemoryGraph&, ComponentGraph&)> prepare;
        std::function<void(MemoryGraph&, ComponentGraph&)> request;
        int changed;
        int tried;
        QString error = {}; // the one error line, when any
    } cases[] = {
        {"select", [](MemoryGraph&, ComponentGraph&) {},
         [&](MemoryGraph& p, ComponentGraph& g) { emit facade.RequestComponentSelection(&g, KeyOf(p.Node("B")), {}); },
         1, 0},
        {"select a selected node", [](MemoryGraph&, ComponentGraph& g) { InstallClient::Select(g, g.root, false); },
         [&](MemoryGraph& p, ComponentGraph& g) { emit facade.RequestComponentSelection(&g, KeyOf(p.Node("B")), {}); },
         1, 0},
        {"select with a manifest that throws a standard exception",
         [&](MemoryGraph& p, ComponentGraph&) { p.Source("C").onLoad = throwStd; },
         [&](MemoryGraph& p, ComponentGraph& g) { emit facade.RequestComponentSelection(&g, KeyOf(p.Node("A")), {}); },
         1, 0, "Exception occured during selection of node 'A,v=1': 'the disk is gone'"},
        {"select an unknown node", [](MemoryGraph&, ComponentGraph&) {},
         [&](MemoryGraph&, ComponentGraph& g) {
             emit facade.RequestComponentSelection(&g, Index{"nope", Core::Version(), ""}, {});
         },
         0, 0, "Failed to find component node 'nope,v=0.0.0.0-0' in nodes pool."},
        {"select all", [](MemoryGraph&, ComponentGraph&) {},
         [&](MemoryGraph&, ComponentGraph& g) { emit facade.RequestAllComponentsSelection(&g, false); }, 1, 0},
        {"select all with a manifest that fails to load",
         [](MemoryGraph& p, ComponentGraph&) { p.Source("C").failure = "unreadable"; },
         [&](MemoryGraph&, ComponentGraph& g) { emit facade.RequestAllComponentsSelection(&g, false); }, 1, 0,
         "Exception occured during selection of all nodes: 'unreadable'"},
        {"select all on a broken graph", [](MemoryGraph&, ComponentGraph&) {},
         [&](MemoryGraph&, ComponentGraph&) { emit facade.RequestAllComponentsSelection(nullptr, false); }, 0, 0,
         "Can't select all component nodes, because graph is broken."},
        {"deselect", [](MemoryGraph&, ComponentGraph& g) { InstallClient::Select(g, g.root, false); },
         [&](MemoryGraph& p, ComponentGraph& g) { emit facade.RequestComponentDeselection(&g, KeyOf(p.Node("C"))); }, 1,
         0},
        {"try to deselect a node a component requires",
         [](MemoryGraph&, ComponentGraph& g) { InstallClient::Select(g, g.root, false); },
         [&](MemoryGraph& p, ComponentGraph& g) { emit facade.TryComponentDeselection(&g, KeyOf(p.Node("C")), {}); }, 0,
         1},
        {"try to deselect a node nothing depends on",
         [](MemoryGraph&, ComponentGraph& g) { InstallClient::Select(g, g.root, false); },
         [&](MemoryGraph& p, ComponentGraph& g) { emit facade.TryComponentDeselection(&g, KeyOf(p.Node("B")), {}); }, 1,
         0},
        {"try to deselect with a parent that throws a standard exception",
         [&](MemoryGraph& p, ComponentGraph& g) {
             // The selection comes first, while the manifest still loads. The other way round the
             // exception could already strike here, on the main thread, instead of in the
             // deselection attempt.
             InstallClient::Select(g, g.root, false);
             p.Source("A").onLoad = throwStd;
         },
         [&](MemoryGraph& p, ComponentGraph& g) { emit facade.TryComponentDeselection(&g, KeyOf(p.Node("C")), {}); }, 0,
         0, "Exception occured during try to deselect of node 'C,v=1': 'the disk is gone'"},
    };
    for (const auto& c : cases) {
        // Nothing but the product depends on B, and products are not reported, so B can go at
        // once. C is required by A, so the attempt to deselect it leads to a question.
        MemoryGraph package("P(product): A rec visible; B rec visible\nA: C req visible");
        ComponentGraph graph = Built(package);
        c.prepare(package, graph);
        // The spies are emptied after the preparation, so that only answers to the request itself
        // are counted.
        changed.clear();
        tried.clear();
        const qsizetype mark = Mark();
        c.request(package, graph);
        // Besides delivering the answers, this makes sure that the worker is done with the graph
        // before the package and the graph go at the end of the pass.
        Drain();
        EXPECT_EQ(changed.count(), c.changed) << c.what;
        EXPECT_EQ(tried.count(), c.tried) << c.what;
        // A row without an error text demands that no error line was logged, and a row with one
        // demands exactly that line.
        EXPECT_EQ(LevelSince(mark, "ERROR"), c.error.isEmpty() ? QStringList{} : QStringList{c.error}) << c.what;
    }
}

} // namespace
}  // namespace component_selector_test
} // namespace ZolvaInstaller::InstallClient

#include "component_selector_test.moc"
