/*
 * Runs the prerequisites filter over in-memory graphs and checks which components it evaluates,
 * what it disables or gives back, and which results it puts into the table. Manifests carry the
 * checks and install conditions; Built makes the edges and the selection, and Run executes the
 * filter once. Node state outlives a run, and the install condition tests depend on that: a
 * failing run first takes components away, then a passing one returns them. The scaling tests at
 * the end bound the node visits instead of measuring time.
 */
#include "installclient/engine/filters/prerequisites_filter.h"

#include "core/core_constants.h"
#include "installclient/engine/dependency_builder.h"
#include "installclient/engine/graph_prerequisites.h"
#include "installclient/engine/graph_walk.h"
#include "installclient/engine/selection.h"
#include "metavariables/meta_variables_manager.h"
#include "prerequisites/disabled_by_downgrade.h"
#include "tests/prerequisites/fake_volumes.h"
#include "tests/support/small_stack.h"
#include "tests/support/graph_notation.h"
#include "tests/support/log_lines_test.h"
#include "tests/support/prerequisite_blocks.h"
#include "tests/support/recording_searcher.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace ZolvaInstaller::InstallClient {
namespace {

using Core::InstallMode;
using DataModel::PreRequisiteSequence;
using DataModel::PreRequisiteType;
using PreRequisiteManager::ExecutedPrerequisites;
using PreRequisiteManager::PreRequisiteEnvironment;
using Testing::BlockWith;
using Testing::ExploredCount;
using Testing::ExpressionCheck;
using Testing::MemoryGraph;

// Supplies what the filter needs besides the graph: an installer variables manager and the
// environment that prerequisites are checked against. Tests take a mark in the log first and look
// at the lines written since.
class PreRequisitesFilterTest : public Testing::LogLinesTest {
protected:
    // Edges come before the selection, because selecting the root spreads along them to its
    // children. Pass false for `select` when a test sets the node states itself. The nodes belong
    // to the package, so it has to outlive the returned graph.
    ComponentGraph Built(MemoryGraph& package, bool select = true)
    {
        ComponentGraph graph = package.Graph();
        BuildDependenciesFrom(graph, graph.root);
        if (select) {
            Select(graph, graph.root, false);
        }
        return graph;
    }

    // The common block is checked in addition to the components' own ones. The table may be null,
    // in which case the effects show on the nodes and in the log alone.
    void Run(ComponentGraph& graph, InstallMode mode, PreRequisiteSequence sequence,
             const DataModel::PreRequisites& common = {}, ExecutedPrerequisites* table = nullptr)
    {
        PreRequisitesFilter filter(&graph, &variables, mode, sequence, common, table, environment);
        filter.Execute();
    }

    // Each evaluation of a custom check logs this line once, so the count tells a check that was
    // evaluated from one whose stored result was used again.
    int CustomRuns(qsizetype mark) const { return int(LinesSince(mark).filter("Custom preRequisite begin").size()); }
    QStringList Errors(qsizetype mark) const { return LevelSince(mark, "ERROR"); }

    MetaVariables::MetaVariablesManager variables;
    PreRequisiteEnvironment environment;
};

TEST_F(PreRequisitesFilterTest, NothingHappensWithoutGraphRootOrVariables)
{
    MemoryGraph package("P(product): A req");
    ComponentGraph graph = Built(package);
    // Has a valid pool but no root, which the filter must treat like a missing graph.
    ComponentGraph withoutRoot(nullptr, &package.pool);
    // Filled beforehand to show that an early return neither clears the table nor adds to it.
    ExecutedPrerequisites table{{"kept", {}}};
    const qsizetype mark = Mark();
    PreRequisitesFilter(nullptr, &variables, InstallMode::Install, PreRequisiteSequence::afterLoading, {}, &table)
        .Execute();
    PreRequisitesFilter(&withoutRoot, &variables, InstallMode::Install, PreRequisiteSequence::afterLoading, {}, &table)
        .Execute();
    PreRequisitesFilter(&graph, nullptr, InstallMode::Install, PreRequisiteSequence::afterLoading, {}, &table)
        .Execute();
    EXPECT_TRUE(LinesSince(mark).isEmpty()) << qPrintable(LinesSince(mark).join('\n'));
    EXPECT_EQ(table.keys(), QStringList{"kept"});

    // The name depends on the sequence: the install condition sequence has its own, while
    // beforeInstall gives the general one.
    EXPECT_EQ(PreRequisitesFilter(&graph, &variables, InstallMode::Install, PreRequisiteSequence::installCondition,
                                  {}, nullptr)
                  .GetName(),
              "InstallConditionFilter");
    EXPECT_EQ(PreRequisitesFilter(&graph, &variables, InstallMode::Install, PreRequisiteSequence::beforeInstall, {},
                                  nullptr)
                  .GetName(),
              "PreRequisitesFilter");
}

// Which components a run evaluates, seen from whose variables lost their
// updatable values. A: selected; B: selected, installed; C: neither;
// D: installed; E: disabled by its install condition.
TEST_F(PreRequisitesFilterTest, TheConcernedComponentsFollowModeSequenceAndState)
{
    MemoryGraph package("P(product): A,B,C,D,E opt");
    // Built without a selection, since setStates writes the states of A to E directly and a
    // selection would only be overwritten.
    ComponentGraph graph = Built(package, false);
    const QStringList names{"A", "B", "C", "D", "E"};
    // Called before each case, because an evaluation removes the probe and may change states.
    // Without it a case would start from the leftovers of the one before.
    const auto setStates = [&] {
        for (const QString& name : names) {
            ComponentNode* node = package.Node(name);
            node->selectionState = (name == "A" || name == "B") ? 1 : 0;
            node->installationState = (name == "B" || name == "D") ? DataModel::InstallationState::installed
                                                                    : DataModel::InstallationState::notinstalled;
            node->disableState =
                name == "E" ? DisableState::disabledByInstallCondition : DisableState::notDisabled;
            // The last argument marks the value as updatable. Evaluating a component drops such
            // values, so a missing probe afterwards means that the component was evaluated.
            node->metaVariables->SetVariable("Probe", "set", {}, true);
        }
    };
    // `concerned` joins the names of the evaluated nodes. After component selection, Install gives
    // "AD": A is about to be added and D to be removed, while B and C do not change. Repair takes
    // the installed ones, "BD". The install condition sequence also takes E, which is disabled by
    // its condition and could not be given back without a new evaluation.
    struct Case {
        InstallMode mode;
        PreRequisiteSequence sequence;
        QString concerned;
    };
    const QList<Case> cases{
        {InstallMode::Install, PreRequisiteSequence::afterLoading, "ABCDE"},
        {InstallMode::None, PreRequisiteSequence::afterLoading, "ABCDE"},
        {InstallMode::Install, PreRequisiteSequence::afterComponentSelection, "AD"},
        {InstallMode::Modify, PreRequisiteSequence::beforeInstall, "AD"},
        {InstallMode::Repair, PreRequisiteSequence::beforeInstall, "BD"},
        {InstallMode::Remove, PreRequisiteSequence::afterComponentSelection, "BD"},
        {InstallMode::Download, PreRequisiteSequence::beforeInstall, ""},
        {InstallMode::Install, PreRequisiteSequence::installCondition, "ABDE"},
        {InstallMode::Repair, PreRequisiteSequence::installCondition, "ABDE"},
        {InstallMode::Remove, PreRequisiteSequence::installCondition, "BD"},
        {InstallMode::Download, PreRequisiteSequence::installCondition, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << "/" << int(c.sequence));
        setStates();
        // Calls the evaluation directly and not through the filter, so neither common
        // prerequisites nor a results table play a part.
        ExecutePreRequisites(&graph, graph.root, c.mode, c.sequence);
        QString concerned;
        for (const QString& name : names) {
            if (package.Node(name)->metaVariables->GetValue("Probe", true).isNull()) {
                concerned += name;
            }
        }
        EXPECT_EQ(concerned, c.concerned);
        EXPECT_EQ(ExploredCount(package.pool), 0);
    }
}

TEST_F(PreRequisitesFilterTest, ASharedCriticalFailureIsEvaluatedOnceAndDisablesEveryComponentListed)
{
    MemoryGraph package("P(product): A req; B rec");
    // The check fails when its expression holds, so "true" makes a check that fails every time.
    // Both components get the same block and with it the same check id.
    const DataModel::PreRequisites failing = BlockWith(ExpressionCheck("shared", PreRequisiteType::critical, "true"));
    package.Manifest("A").SetPreRequisites(failing);
    package.Manifest("B").SetPreRequisites(failing);
    ComponentGraph graph = Built(package);
    ExecutedPrerequisites table;
    const qsizetype mark = Mark();
    Run(graph, InstallMode::Install, PreRequisiteSequence::afterLoading, {}, &table);

    // The second component with this id uses the stored result, and its node joins the list of
    // that result.
    EXPECT_EQ(CustomRuns(mark), 1);
    ASSERT_TRUE(table.contains("shared"));
    const PreRequisiteManager::PreRequisiteResult result = table.value("shared");
    QList<ComponentNode*> listed = result.GetComponentNodes();
    // The order in which nodes join the list is not part of what is tested, so both lists are
    // sorted by address before the comparison.
    std::sort(listed.begin(), listed.end());
    QList<ComponentNode*> expected{package.Node("A"), package.Node("B")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
    for (const QString name : {"A", "B"}) {
        ComponentNode* node = package.Node(name);
        EXPECT_FALSE(node->IsSelected()) << qPrintable(name);
        EXPECT_EQ(node->disableState, DisableState::disabledByPreRequisite);
        EXPECT_EQ(node->disabledReasonBrief, result.GetTitle());
        EXPECT_EQ(node->disabledReasonFull, result.GetDescription());
    }
    // B is merely recommended, so its loss alone would leave the product selected; losing A takes
    // the product away.
    EXPECT_FALSE(graph.root->IsSelected()) << "the product requires A";
}

TEST_F(PreRequisitesFilterTest, FailuresThatAreNotCriticalChangeNoComponent)
{
    for (PreRequisiteType type : {PreRequisiteType::criticalRetry, PreRequisiteType::warning,
                                  PreRequisiteType::warningRetry}) {
        SCOPED_TRACE(int(type));
        MemoryGraph package("P(product): A req");
        package.Manifest("A").SetPreRequisites(BlockWith(ExpressionCheck("soft", type, "true")));
        ComponentGraph graph = Built(package);
        // A snapshot of the state lines of the whole graph, so a change on the root would be
        // noticed as well as one on A.
        const QStringList before = Testing::StateLines(graph);
        ExecutedPrerequisites table;
        Run(graph, InstallMode::Install, PreRequisiteSequence::afterLoading, {}, &table);
        // The failure is still recorded with its component, even though nothing is disabled.
        EXPECT_EQ(table.value("soft").GetComponentNodes(), QList<ComponentNode*>{package.Node("A")});
        EXPECT_EQ(Testing::StateLines(graph), before);
    }
}

TEST_F(PreRequisitesFilterTest, AnInstalledComponentFailingACriticalCheckStaysAndTheFailureIsTheProducts)
{
    MemoryGraph package("P(product): A req; B req\nB: C req");
    package.Manifest("B").SetPreRequisites(BlockWith(ExpressionCheck("broken", PreRequisiteType::critical, "true")));
    ComponentGraph graph = Built(package);
    // Set after Built, so that all four nodes are both selected and installed. Deselecting one of
    // them in this state would mean removing it.
    for (const QString name : {"P", "A", "B", "C"}) {
        package.Node(name)->installationState = DataModel::InstallationState::installed;
    }
    const QStringList before = Testing::StateLines(graph);
    ExecutedPrerequisites table;
    // The failing check belongs to B, but B must stay as it is. The critical failure therefore
    // lists the root among its nodes, where it can hold up the product without removing a
    // component.
    Run(graph, InstallMode::Modify, PreRequisiteSequence::afterLoading, {}, &table);

    EXPECT_EQ(Testing::StateLines(graph), before) << "nothing installed may end not selected (removed)";
    EXPECT_TRUE(Testing::StateLines(graph).filter("B,v=1").first().contains("Selected, Installed"));
    ASSERT_TRUE(table.contains("broken"));
    EXPECT_EQ(table.value("broken").GetId().GetType(), PreRequisiteType::critical);
    EXPECT_TRUE(table.value("broken").GetComponentNodes().contains(graph.root));
}

TEST_F(PreRequisitesFilterTest, AFailureBelowAnInstalledParentStopsThere)
{
    // Install mode over a product of which X is installed already: F is new
    // and fails; X, which requires it, must not be taken away.
    MemoryGraph package("P(product): X req; Y req\nX: F req");
    package.Manifest("F").SetPreRequisites(BlockWith(ExpressionCheck("new-one", PreRequisiteType::critical, "true")));
    ComponentGraph graph = Built(package);
    package.Node("X")->installationState = DataModel::InstallationState::installed;
    // The deselection climbs from F to the components that require it and has to end at X, which
    // is installed. Going further would take X away and then, through P's requirement, the
    // product.
    Run(graph, InstallMode::Install, PreRequisiteSequence::afterLoading);
    EXPECT_FALSE(package.Node("F")->IsSelected());
    EXPECT_EQ(package.Node("F")->disableState, DisableState::disabledByPreRequisite);
    EXPECT_TRUE(package.Node("X")->IsSelected());
    EXPECT_TRUE(package.Node("Y")->IsSelected());
    EXPECT_EQ(package.Node("X")->disableState, DisableState::notDisabled);
}

class InstallConditionTest : public PreRequisitesFilterTest {
protected:
    void SetUp() override
    {
        // The base class goes first; the condition is then put into C's manifest before the graph
        // is built and selected.
        PreRequisitesFilterTest::SetUp();
        DataModel::InstallationCondition condition;
        condition.SetExpression("[Wanted] == 'yes'");
        package.Manifest("C").SetInstallationCondition(condition);
        graph = Built(package);
    }

    // May be called repeatedly within a test. Node states and the table carry over from one call
    // to the next, so "no" followed by "yes" shows the way back.
    void RunWith(const QString& wanted)
    {
        package.packageVariables->SetVariable("Wanted", wanted);
        Run(graph, InstallMode::Install, PreRequisiteSequence::installCondition, {}, &table);
    }

    MemoryGraph package{"P(product): A req\nA: C req"};
    ComponentGraph graph{nullptr, nullptr};
    ExecutedPrerequisites table;
};

TEST_F(InstallConditionTest, AFailedConditionDisablesAndAPassGivesTheComponentAndItsParentsBack)
{
    // C fails its condition and is disabled. A requires C and P requires A, so the failure takes
    // the selection of the whole chain away.
    RunWith("no");
    ComponentNode* c = package.Node("C");
    EXPECT_EQ(c->disableState, DisableState::disabledByInstallCondition);
    EXPECT_TRUE(c->disabledReasonBrief.isEmpty());
    EXPECT_FALSE(graph.root->IsSelected());
    // The table may also hold empty results, so the search is for the entry that describes a
    // failure.
    const auto failure = std::find_if(table.cbegin(), table.cend(), [](const auto& r) { return !r.IsEmpty(); });
    ASSERT_NE(failure, table.cend());
    EXPECT_TRUE(failure.key().startsWith('{'));
    EXPECT_EQ(failure->GetId().GetType(), PreRequisiteType::critical);
    EXPECT_EQ(failure->GetComponentNodes(), QList<ComponentNode*>{c});

    qsizetype mark = Mark();
    RunWith("no");
    EXPECT_EQ(c->disableState, DisableState::disabledByInstallCondition);
    // C was disabled before this run and fails again, so the log must not announce it as enabled.
    EXPECT_TRUE(LinesSince(mark).filter("not blocked by InstallCondition").isEmpty());

    mark = Mark();
    // Enabling C is not enough here: A and P went away because of C and have to be selected again
    // along with it.
    RunWith("yes");
    EXPECT_TRUE(LinesSince(mark).contains(
        "MESSAGE Component 'C,v=1' is not blocked by InstallCondition anymore, enable it back."))
        << qPrintable(LinesSince(mark).join('\n'));
    EXPECT_EQ(c->disableState, DisableState::notDisabled);
    for (const QString name : {"P", "A", "C"}) {
        EXPECT_TRUE(package.Node(name)->IsSelected()) << qPrintable(name);
    }
}

TEST_F(InstallConditionTest, AComponentWithoutSelectedParentIsEnabledButNotSelected)
{
    RunWith("no");
    package.Node("C")->deselectedWithInstallCondition.clear(); // as if the user had deselected the product
    // With the list emptied there is no parent to give back. C passes its condition and is
    // enabled, but nothing asks for it, so it stays deselected.
    RunWith("yes");
    EXPECT_EQ(package.Node("C")->disableState, DisableState::notDisabled);
    EXPECT_FALSE(package.Node("C")->IsSelected());
}

TEST_F(InstallConditionTest, AThrowingStepAfterTheComponentsStillWritesTheTable)
{
    RunWith("no");
    // Counts loads of C's manifest from the moment the hook is installed, so the loads of the
    // first run do not shift the number.
    int loads = 0;
    package.Source("C").onLoad = [&] {
        if (++loads == 2) { // the evaluation's load passes; the re-enabling's throws
            throw Core::CoreException("gone");
        }
    };
    package.packageVariables->SetVariable("Wanted", "yes");
    // Emptied so that the single entry found below must come from the run that throws.
    table.clear();
    // Here the exception does leave the filter, and still the results gathered before it must
    // reach the table and the marks must be gone.
    EXPECT_THROW(Run(graph, InstallMode::Install, PreRequisiteSequence::installCondition, {}, &table),
                 Core::CoreException);
    EXPECT_EQ(table.size(), 1);
    EXPECT_EQ(ExploredCount(package.pool), 0);
}

// X needs [Wanted], Y needs [Other]; A requires both, B only X. After a run
// in which X fails, a run in which X passes and Y fails gives back what a
// fresh run with the same variables selects: B with X, not A. The order of
// the product's edges decides which of A and B is given back first; with Y
// passing in the first run, X's failure alone takes both away.
class TwoConditionsGiveBackTest : public PreRequisitesFilterTest, public testing::WithParamInterface<const char*> {
protected:
    static void AddConditions(MemoryGraph& package)
    {
        DataModel::InstallationCondition wanted;
        wanted.SetExpression("[Wanted] == 'yes'");
        package.Manifest("X").SetInstallationCondition(wanted);
        DataModel::InstallationCondition other;
        other.SetExpression("[Other] == 'yes'");
        package.Manifest("Y").SetInstallationCondition(other);
    }

    // Takes the package and graph as arguments because each case runs two of them side by side, a
    // fresh one for reference and the one with a history.
    void RunWith(MemoryGraph& package, ComponentGraph& graph, const QString& wanted, const QString& other)
    {
        package.packageVariables->SetVariable("Wanted", wanted);
        package.packageVariables->SetVariable("Other", other);
        Run(graph, InstallMode::Install, PreRequisiteSequence::installCondition);
    }

    // Puts the selection into one line, such as "P+ A- B+ C+ X+ Y-", so a failed comparison shows
    // all six nodes at once.
    static QString SelectionOf(MemoryGraph& package)
    {
        QStringList states;
        for (const QString name : {"P", "A", "B", "C", "X", "Y"}) {
            states.append(name + (package.Node(name)->IsSelected() ? "+" : "-"));
        }
        return states.join(' ');
    }
};

TEST_P(TwoConditionsGiveBackTest, AFailedRunThenAPassingOneSelectsWhatAFreshRunSelects)
{
    const QString notation = QString("P(product): %1\nA: X req; Y req\nB: X req").arg(GetParam());
    // Y fails by its condition in both runs (the order of the two failures
    // in the first run decides whether X's alone takes A and B away), or Y
    // passes the first run, so that X's failure takes both, and a failed
    // prerequisite disables it before the second.
    const struct {
        const char* name;
        const char* firstOther;
        bool disableY;
    } cases[] = {{"Y fails by its condition", "no", false}, {"Y disabled by a prerequisite", "yes", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryGraph fresh(notation);
        AddConditions(fresh);
        // In the reference package Y is disabled before the selection is made, so A is not
        // selected there in the first place.
        if (c.disableY) {
            fresh.Disable("Y");
        }
        ComponentGraph freshGraph = Built(fresh);
        // When a prerequisite disables Y, its condition is made to pass, so the prerequisite alone
        // keeps it off. In the other case the condition itself fails. Both lead to the same line:
        // A is off because it requires Y, while P stays because A is only recommended.
        RunWith(fresh, freshGraph, "yes", c.disableY ? "yes" : "no");
        EXPECT_EQ(SelectionOf(fresh), "P+ A- B+ C+ X+ Y-");

        MemoryGraph package(notation);
        AddConditions(package);
        ComponentGraph graph = Built(package);
        // X fails in this run and takes away both A and B, which require it. The value for Y
        // decides whether A has a second reason to be off.
        RunWith(package, graph, "no", c.firstOther);
        for (const QString name : {"A", "B", "X"}) {
            EXPECT_FALSE(package.Node(name)->IsSelected()) << qPrintable(name);
        }
        // Disabled only now, after the first run: at that point A was lost through X alone, so
        // giving back what X took must still notice that Y has gone since.
        if (c.disableY) {
            package.Disable("Y");
        }
        const qsizetype mark = Mark();
        RunWith(package, graph, "yes", c.disableY ? "yes" : "no");
        // Giving back A because X passes would be wrong while Y is off. The fresh package serves
        // as the measure, so the history of the graph must leave no trace in the selection.
        EXPECT_EQ(SelectionOf(package), SelectionOf(fresh)) << qPrintable(LinesSince(mark).join('\n'));
        EXPECT_EQ(package.Node("X")->disableState, DisableState::notDisabled);
        EXPECT_TRUE(package.Node("Y")->IsDisabled());
        EXPECT_EQ(ExploredCount(package.pool), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(ParentOrders, TwoConditionsGiveBackTest,
                         testing::Values("B rec; A rec; C rec", "A rec; B rec; C rec"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so the edge lists with their spaces and semicolons cannot
                             // serve as names themselves.
                             return info.index == 0 ? std::string("BFirst") : std::string("AFirst");
                         });

TEST_F(PreRequisitesFilterTest, APassOfTheSameIdElsewhereNeitherHidesNorJoinsAFailure)
{
    Testing::TempTree tree;
    const QString fat = tree.Path() + "/fat";
    const QString ext4 = tree.Path() + "/ext4";
    ASSERT_TRUE(QDir().mkpath(fat) && QDir().mkpath(ext4));
    Testing::FakeVolumes volumes;
    // The two folders are real, but their file systems are claimed by the fake. The filter asks
    // the fake through `environment`, so it has to live as long as the runs that use it.
    volumes.Add(fat, 1 << 30, "msdos");
    volumes.Add(ext4, 1 << 30, "ext4");
    environment.volumes = &volumes;
    DataModel::PreRequisites block;
    // One block for both components, which gives both checks the same id. It fails for the folder
    // on "msdos" and passes for the one on "ext4".
    block.PushBackUnsupportedFileSystem(DataModel::FileSystemType::fat);
    // Both orders matter. A pass that comes first must not be used again for the failing node, and
    // a pass that comes second must neither replace the failure nor add its node to it.
    for (bool fatFirst : {true, false}) {
        SCOPED_TRACE(fatFirst);
        MemoryGraph package("P(product): A req; B req");
        package.Manifest("A").SetPreRequisites(block);
        package.Manifest("B").SetPreRequisites(block);
        ComponentGraph graph = Built(package);
        // The walk reaches B before A (children before parents, last first).
        package.Node("B")->metaVariables->SetVariable(Core::installDirVariableName, fatFirst ? fat : ext4);
        package.Node("A")->metaVariables->SetVariable(Core::installDirVariableName, fatFirst ? ext4 : fat);
        // The component that is expected to fail: B when the failing folder is visited first,
        // otherwise A.
        ComponentNode* onFat = package.Node(fatFirst ? "B" : "A");
        ExecutedPrerequisites table;
        Run(graph, InstallMode::Install, PreRequisiteSequence::beforeInstall, {}, &table);
        const PreRequisiteManager::PreRequisiteResult result = table.value("unsupported-file-systems fat");
        EXPECT_FALSE(result.IsEmpty());
        EXPECT_EQ(result.GetComponentNodes(), QList<ComponentNode*>{onFat});
    }
}

TEST_F(PreRequisitesFilterTest, AProductBlockedByANewerVersionGetsTheDowngradeResultOnly)
{
    const DataModel::PreRequisites common = BlockWith(ExpressionCheck("common", PreRequisiteType::warning, "true"));
    for (InstallMode mode : {InstallMode::Install, InstallMode::Modify}) {
        SCOPED_TRACE(int(mode));
        MemoryGraph package("P(product): A req");
        package.Manifest("A").SetPreRequisites(BlockWith(ExpressionCheck("own", PreRequisiteType::critical, "true")));
        ComponentGraph graph = Built(package);
        graph.root->disableState = DisableState::disabledByDowngrade;
        // The highest version stands in the middle, so taking the first or the last entry of the
        // list would not give the 7 looked for below.
        graph.root->higherInstalledVersions = {Core::Version("3"), Core::Version("7"), Core::Version("5")};
        ExecutedPrerequisites table;
        Run(graph, mode, PreRequisiteSequence::afterLoading, common, &table);

        // A's own critical check would fail if it were evaluated. Its absence shows that
        // components of a blocked product are passed over.
        EXPECT_FALSE(table.contains("own"));
        EXPECT_TRUE(table.contains("common")) << "the common prerequisites still run";
        EXPECT_EQ(graph.root->disableState, DisableState::disabledByDowngrade);
        const QString downgrade = PreRequisiteManager::PreRequisiteDisabledByDowngrade::Id;
        // The downgrade entry is expected on Install and must be missing on Modify, although the
        // root is disabled for the same reason in both.
        if (mode == InstallMode::Install) {
            ASSERT_TRUE(table.contains(downgrade));
            EXPECT_EQ(table.value(downgrade).GetComponentNodes(), QList<ComponentNode*>{graph.root});
            EXPECT_TRUE(table.value(downgrade).GetTitle().contains("7") ||
                        table.value(downgrade).GetDescription().contains("7"));
        } else {
            EXPECT_FALSE(table.contains(downgrade));
        }
    }
}

// A manifest load that throws the first time `when` holds (the closing state
// dump loads the manifest again and must not throw).
std::function<void()> ThrowOnce(std::function<bool()> when, const QString& reason)
{
    // The flag lives inside the lambda and changes between calls, hence `mutable`. It is set
    // before the throw, since nothing after the throw would run.
    return [when = std::move(when), reason, thrown = false]() mutable {
        if (!thrown && when()) {
            thrown = true;
            throw Core::CoreException(reason);
        }
    };
}

// Each guarded step logs its own line, the run goes on, and no walk mark is
// left behind.
TEST_F(PreRequisitesFilterTest, AnExceptionInEachGuardedStepIsLoggedAndLeavesNoMark)
{
    {
        MemoryGraph package("P(product): A req");
        // The graph is built before the hook is installed. Otherwise loading A's manifest for the
        // edges would throw in the test itself.
        ComponentGraph graph = Built(package);
        package.Source("A").onLoad = ThrowOnce([] { return true; }, "walk broke");
        const qsizetype mark = Mark();
        Run(graph, InstallMode::Install, PreRequisiteSequence::afterLoading);
        EXPECT_TRUE(Errors(mark).contains("Exception occured during execution of prerequisites: 'walk broke'"));
        EXPECT_EQ(ExploredCount(package.pool), 0);
    }
    {
        MemoryGraph package("P(product): A req");
        ComponentGraph graph = Built(package);
        // Throws as soon as the root's install folder is looked up. No component has a check of
        // its own here, so the failure falls into the step for the common prerequisites.
        auto throwing = std::make_shared<Testing::RecordingSearcher>(
            graph.root->metaVariables.get(), QList<QString>{Core::installDirVariableName},
            [](const QString&) -> QHash<QString, QVariant> { throw Core::CoreException("no folder"); });
        graph.root->metaVariables->AddSearcher(throwing);
        ExecutedPrerequisites table;
        const qsizetype mark = Mark();
        Run(graph, InstallMode::Install, PreRequisiteSequence::afterLoading, {}, &table);
        EXPECT_TRUE(Errors(mark).contains("Exception occured during execution of common prerequisites: 'no folder'"));
        EXPECT_EQ(ExploredCount(package.pool), 0);
    }
    {
        MemoryGraph package("P(product): A rec");
        package.Manifest("A").SetPreRequisites(BlockWith(ExpressionCheck("bad", PreRequisiteType::critical, "true")));
        ComponentGraph graph = Built(package);
        // A is recommended, so it fails without taking the product along. The hook waits until A
        // is off, which places the exception in the deselection and not in the evaluation before
        // it.
        ComponentNode* a = package.Node("A");
        // The deselection asks the product's manifest once A is off.
        package.Source("P").onLoad = ThrowOnce([a] { return !a->IsSelected(); }, "parent gone");
        const qsizetype mark = Mark();
        Run(graph, InstallMode::Install, PreRequisiteSequence::afterLoading);
        EXPECT_TRUE(
            Errors(mark).contains("Exception occured during deselect of node by install condition: 'parent gone'"));
        EXPECT_EQ(ExploredCount(package.pool), 0);
    }
    {
        MemoryGraph package("P(product): A req\nA: C req");
        DataModel::InstallationCondition condition;
        condition.SetExpression("[Wanted] == 'yes'");
        package.Manifest("C").SetInstallationCondition(condition);
        ComponentGraph graph = Built(package);
        package.packageVariables->SetVariable("Wanted", "no");
        // The hook is installed after this run. C starts out enabled, so the condition "C is not
        // disabled" would hold from the beginning and the hook would throw here instead of in the
        // selection that follows the second run.
        Run(graph, InstallMode::Install, PreRequisiteSequence::installCondition);
        ComponentNode* c = package.Node("C");
        package.Source("A").onLoad = ThrowOnce([c] { return !c->IsDisabled(); }, "select broke");
        package.packageVariables->SetVariable("Wanted", "yes");
        const qsizetype mark = Mark();
        Run(graph, InstallMode::Install, PreRequisiteSequence::installCondition);
        EXPECT_TRUE(Errors(mark).contains("Exception occured during execution of "
                                          "selectPreviouslyDisabledByInstallCondition lambda: 'select broke'"))
            << qPrintable(LinesSince(mark).join('\n'));
        EXPECT_EQ(ExploredCount(package.pool), 0);
    }
}


// Bounds the work on large graphs by the walk counters instead of by time. The graphs give each
// component below the product the same condition, so one variable turns all of them off or on.
class ConditionScalingTest : public Testing::SilentMainLogTest {
protected:
    // Every component below the product gets the condition "[Wanted] == 'yes'".
    static void AddConditions(MemoryGraph& package, const QStringList& names)
    {
        DataModel::InstallationCondition condition;
        condition.SetExpression("[Wanted] == 'yes'");
        for (const QString& name : names) {
            package.Manifest(name).SetInstallationCondition(condition);
        }
    }

    void RunOnce(ComponentGraph& graph)
    {
        // No common block and no table: the node states and the counters are all that these tests
        // look at.
        PreRequisitesFilter(&graph, &variables, InstallMode::Install, PreRequisiteSequence::installCondition, {},
                            nullptr)
            .Execute();
    }

    MetaVariables::MetaVariablesManager variables;
};

TEST_F(ConditionScalingTest, ALatticeOfDisabledComponentsIsSelectedAgainWithWorkThatGrowsPolynomially)
{
    // Each of the 400 nodes requires its lower and its right neighbour. From n0_0 to n19_19 there
    // are 38 steps, 19 of them downwards, which makes 35,345,263,800 different paths.
    constexpr int side = 20;
    QStringList lines{"P(product): n0_0 req"};
    QStringList names;
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            QStringList children;
            if (row + 1 < side) {
                children.append(QString("n%1_%2").arg(row + 1).arg(column));
            }
            if (column + 1 < side) {
                children.append(QString("n%1_%2").arg(row).arg(column + 1));
            }
            names.append(QString("n%1_%2").arg(row).arg(column));
            // The last corner has no neighbours and gets no line of its own; it is already named
            // as a child in the lines of the nodes above and to the left.
            if (!children.isEmpty()) {
                lines.append(QString("n%1_%2: %3 req").arg(row).arg(column).arg(children.join(',')));
            }
        }
    }
    MemoryGraph package(lines.join('\n'));
    AddConditions(package, names);
    ComponentGraph graph = package.Graph();
    BuildDependenciesFrom(graph, graph.root);
    Select(graph, graph.root, false);
    package.packageVariables->SetVariable("Wanted", "no");
    // All nodes have to be disabled at this point, which the assertions below make sure of.
    // Otherwise the second run would have less to give back and the limit would prove little.
    RunOnce(graph);
    for (const QString& name : names) {
        ASSERT_EQ(package.Node(name)->disableState, DisableState::disabledByInstallCondition) << qPrintable(name);
    }

    package.packageVariables->SetVariable("Wanted", "yes");
    // The counter keeps growing across runs, so the difference between two readings gives the
    // visits of the second run alone.
    const qint64 visitsBefore = ThreadWalkCounters().nodeVisits;
    RunOnce(graph);
    const qint64 visits = ThreadWalkCounters().nodeVisits - visitsBefore;
    for (const QString& name : names) {
        EXPECT_TRUE(package.Node(name)->IsSelected()) << qPrintable(name);
        EXPECT_FALSE(package.Node(name)->IsDisabled()) << qPrintable(name);
    }
    // A walk per path would arrive at the corners tens of billions of times;
    // a selection per node over what lies below it stays within n^2 edges.
    const qint64 nodes = side * side + 1;
    // With 401 nodes the limit is 8 * 160,801 = 1,286,408 visits, far below the number of paths.
    EXPECT_LT(visits, 8 * nodes * nodes);
    EXPECT_EQ(ExploredCount(package.pool), 0);
}

TEST_F(ConditionScalingTest, ADeepChainOfConditionsRunsOnASmallStack)
{
    // The chain is a thousand nodes deep, so a walk that calls itself once per level would need a
    // thousand nested calls and could use up the small stack.
    constexpr int depth = 1000;
    QStringList lines{"P(product): c1 req"};
    QStringList names;
    for (int i = 1; i <= depth; ++i) {
        names.append(QString("c%1").arg(i));
        if (i < depth) {
            lines.append(QString("c%1: c%2 req").arg(i).arg(i + 1));
        }
    }
    MemoryGraph package(lines.join('\n'));
    AddConditions(package, names);
    ComponentGraph graph = package.Graph();
    BuildDependenciesFrom(graph, graph.root);
    Select(graph, graph.root, false);
    qint64 giveBackVisits = 0;
    qint64 giveBackResets = 0;
    // The first run disables the whole chain, the second gives it back. The counters are read
    // inside the lambda, right around the second run, and the two outer variables carry the
    // differences out.
    Testing::OnSmallStack([&] {
        package.packageVariables->SetVariable("Wanted", "no");
        RunOnce(graph);
        package.packageVariables->SetVariable("Wanted", "yes");
        const qint64 visitsBefore = ThreadWalkCounters().nodeVisits;
        const qint64 resetsBefore = ThreadWalkCounters().poolResets;
        RunOnce(graph);
        giveBackVisits = ThreadWalkCounters().nodeVisits - visitsBefore;
        giveBackResets = ThreadWalkCounters().poolResets - resetsBefore;
    });
    EXPECT_TRUE(graph.root->IsSelected());
    // The last name is c1000, the deepest node. With the root also selected, both ends of the
    // chain have come back.
    EXPECT_TRUE(package.Node(names.last())->IsSelected());
    // Giving the chain back walks it a few times, not once per component:
    // a selection per component over what lies below it would be depth^2/2.
    EXPECT_LT(giveBackVisits, 10 * depth);
    EXPECT_LE(giveBackResets, 4) << "the pool's marks are cleared a fixed number of times per run";
    EXPECT_EQ(ExploredCount(package.pool), 0);
}

} // namespace
} // namespace ZolvaInstaller::InstallClient
