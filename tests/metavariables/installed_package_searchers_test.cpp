/*
 * Checks two searchers that tell whether a component is installed, one asking a database for
 * folders and one walking a graph of nodes, with fakes in place of both sources. Most cases build
 * a searcher and call Execute directly; where stored values or exceptions matter, the searcher is
 * registered with the manager and read through GetValue. Both searchers are expected to answer
 * false and log one warning when the component is not found or the source pointer is null. Log
 * checks read only the lines written after a Mark, so the mark has to be taken just before the
 * lookup it covers.
 */
#include "metavariables/meta_variables_manager.h"
#include "metavariables/unified_package_database_searcher.h"
#include "metavariables/unified_package_graph_searcher.h"

#include "datamodel/any_version_range.h"

#include "tests/metavariables/fakes.h"
#include "tests/support/log_lines_test.h"

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using MetaVariables::IComponentGraphNode;
using MetaVariables::MetaVariablesManager;
using MetaVariables::SupportedVariable;
using MetaVariables::UnifiedPackageDatabaseSearcher;
using MetaVariables::UnifiedPackageGraphSearcher;
using Testing::FakeGraph;
using Testing::FakeInstalledComponents;
using Testing::FakeNode;

namespace {

class DatabaseSearcherTest : public Testing::LogLinesTest {
protected:
    // The database is a parameter so that a case can pass null. The ids, ranges and language fixed
    // here are the ones that FirstFolderOrFalse expects back in the recorded query.
    std::shared_ptr<UnifiedPackageDatabaseSearcher> Make(MetaVariables::IInstalledComponents* database)
    {
        return std::make_shared<UnifiedPackageDatabaseSearcher>(
            &manager, QList<QString>{"ToolDir", "Other"}, "zolva.tool", Core::VersionRange("[1.0,2.0)"), "en-us",
            "zolva.suite", Core::VersionRange("[3.0,)"), "", database);
    }

    MetaVariablesManager manager;
    FakeInstalledComponents database;
};

// One searcher serves both halves: with two folders it answers the first one as text, with none it
// answers the bool false.
TEST_F(DatabaseSearcherTest, FirstFolderOrFalse)
{
    database.folders = {"/opt/first", "/opt/second"};
    auto searcher = Make(&database);
    EXPECT_EQ(searcher->GetType(), "UnifiedPackageDatabaseSearcher");
    EXPECT_EQ(searcher->GetSupportedVariables(),
              (QList<SupportedVariable>{{"ToolDir", false, false}, {"Other", false, false}}));
    EXPECT_EQ(searcher->Execute("ToolDir"), (QHash<QString, QVariant>{{"ToolDir", QString("/opt/first")}}));
    // Exactly one query: reading the type and the supported variables must not touch the database.
    ASSERT_EQ(database.queries.size(), 1);
    // The parts stand in the order of Make's arguments; the text ends in a bar because the last
    // argument is empty.
    EXPECT_EQ(Testing::Describe(database.queries.first()), "zolva.tool|[1.0,2.0)|en-us|zolva.suite|[3.0,)|");

    // The searcher holds no earlier result, so emptying the fake is enough to change its next
    // answer.
    database.folders.clear();
    const qsizetype mark = Mark();
    const QHash<QString, QVariant> missing = searcher->Execute("Other");
    EXPECT_EQ(missing, (QHash<QString, QVariant>{{"Other", false}}));
    // Variants of different numeric types can compare equal, so the type is checked as well: a 0
    // would pass the line above but not this one.
    EXPECT_EQ(missing.value("Other").typeId(), QMetaType::Bool);
    EXPECT_EQ(LevelSince(mark, "WARNING"),
              QStringList{"<MetaVariablesManager> Component named 'zolva.tool' not found!"});
}

TEST_F(DatabaseSearcherTest, WithoutDatabaseEveryLookupIsFalseAndWarns)
{
    auto searcher = Make(nullptr);
    // Two rounds show that the warning is not limited to the first lookup. A fresh mark per round
    // keeps the warnings apart.
    for (int lookup = 0; lookup < 2; ++lookup) {
        const qsizetype mark = Mark();
        EXPECT_EQ(searcher->Execute("ToolDir"), (QHash<QString, QVariant>{{"ToolDir", false}}));
        EXPECT_EQ(LevelSince(mark, "WARNING"),
                  QStringList{"<MetaVariablesManager> Can't execute UnifiedPackageDatabaseSearcher, because pointer to "
                              "dataBase is nullptr."});
    }
}

// A failing database is not the same as a missing component: the exception passes through the
// searcher and the manager instead of turning into false.
TEST_F(DatabaseSearcherTest, DatabaseFailuresReachTheReader)
{
    database.failure = true;
    manager.AddSearcher(Make(&database));
    EXPECT_THROW(manager.GetValue("ToolDir"), Core::CoreException);
    // Nothing was stored for the name, so a failure is not remembered as an answer.
    EXPECT_FALSE(manager.GetVariables().value("ToolDir").value.isValid());
}

// Holds a graph with two nodes of the same id whose states differ, so the answer shows which of
// them was matched. Links back to earlier nodes and a null child cover the awkward shapes a walk
// has to survive.
class GraphSearcherTest : public Testing::LogLinesTest {
protected:
    // root (no manifest) -> [a -> [b -> [c -> [a, root]], null], d]; a second
    // "zolva.x" deep under a, the first under d: the walk is depth first.
    void SetUp() override
    {
        // The override replaces the base version, which therefore has to be called here.
        LogLinesTest::SetUp();
        // These references are used after further Add calls, so the fake must keep its nodes at
        // fixed addresses.
        FakeNode& root = graph.Add();
        FakeNode& a = graph.Add("zolva.a");
        FakeNode& b = graph.Add("zolva.b");
        FakeNode& c = graph.Add("zolva.c");
        FakeNode& d = graph.Add("zolva.d");
        deep = &graph.Add("zolva.x", "1.5");
        shallow = &graph.Add("zolva.x", "2.0");
        french = &graph.Add("zolva.y", "1.0", "fr-fr");
        root.children = {&a, &d};
        a.children = {&b, nullptr};
        b.children = {&c};
        // The links back come before deep. A walk that forgot where it had been would go a, b, c,
        // a and so on, and never reach deep.
        c.children = {&a, &root, deep};
        d.children = {shallow, french};
        graph.root = &root;
        // Deep is installed, selected and enabled; shallow is none of these.
        deep->installed = true;
        deep->selected = true;
        shallow->disabled = true;
    }

    // Makes a new searcher for each question, so no answer can come from an earlier one. It also
    // checks that the result has a single entry, under the name asked for and of type bool; a
    // missing name would give an invalid variant and fail the type check.
    QVariant Ask(const QString& id, const QString& name, const QString& range = "[1.0,)", const QString& language = {})
    {
        UnifiedPackageGraphSearcher searcher(&manager, {"X"}, id, Core::VersionRange(range), language, &graph);
        const QHash<QString, QVariant> result = searcher.Execute(name);
        EXPECT_EQ(result.size(), 1);
        EXPECT_EQ(result.value(name).typeId(), QMetaType::Bool);
        return result.value(name);
    }

    MetaVariablesManager manager;
    FakeGraph graph;
    FakeNode* deep = nullptr;
    FakeNode* shallow = nullptr;
    FakeNode* french = nullptr;
};

// The walk goes root, a, b, c, deep, d, shallow, french. The range [1.0,) stops at deep with 1.5,
// [2.0,) passes over it to shallow with 2.0, and [3.0,) matches neither. Plain X tells only that a
// node matched, so it is true even for the disabled one.
TEST_F(GraphSearcherTest, NodeStatesOfTheFirstMatchInDepthFirstOrder)
{
    struct {
        QString id;
        QString range;
        QString language;
        QString name;
        bool expected;
    } cases[] = {
        {"zolva.x", "[1.0,)", "", "X", true},
        {"zolva.x", "[1.0,)", "", "X_IsInstalled", true},
        {"zolva.x", "[1.0,)", "", "X_IsSelected", true},
        {"zolva.x", "[1.0,)", "", "X_IsEnabled", true},
        // The range skips the deep node: the one under d is disabled.
        {"zolva.x", "[2.0,)", "", "X", true},
        {"zolva.x", "[2.0,)", "", "X_IsEnabled", false},
        {"zolva.x", "[2.0,)", "", "X_IsInstalled", false},
        {"zolva.x", "[3.0,)", "", "X", false},
        {"Zolva.x", "[1.0,)", "", "X", false},
        // Languages are compared exactly; empty matches only empty.
        {"zolva.y", "[1.0,)", "", "X", false},
        {"zolva.y", "[1.0,)", "fr-fr", "X", true},
        {"zolva.y", "[1.0,)", "fr-fr", "X_IsSelected", false},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(Ask(test.id, test.name, test.range, test.language), QVariant(test.expected))
            << test.id.toStdString() << " " << test.range.toStdString() << " " << test.name.toStdString();
    }
}

// With no match the walk has to cover the whole graph. Node a is reached from root and again from
// c, but its children may be read only once per lookup.
TEST_F(GraphSearcherTest, MissingPackageInACyclicGraphEndsAfterOneVisitPerNode)
{
    for (const char* name : {"X", "X_IsEnabled", "X_IsInstalled", "X_IsSelected"}) {
        const qsizetype mark = Mark();
        EXPECT_EQ(Ask("zolva.none", name), QVariant(false)) << name;
        EXPECT_EQ(LevelSince(mark, "WARNING"),
                  QStringList{"<MetaVariablesManager> Component named 'zolva.none' is not found!"});
    }
    // The counters live in the nodes and add up over the four names asked above, hence 4.
    for (const FakeNode& node : graph.nodes) {
        EXPECT_EQ(node.childLookups, 4) << "each node's children are read once per lookup";
    }
}

// Each base name brings three state names with it. All are updatable, unlike those of the database
// searcher, because node states can change while the manager holds a value.
TEST_F(GraphSearcherTest, NamesAreUpdatableAndFollowTheSelection)
{
    auto searcher = std::make_shared<UnifiedPackageGraphSearcher>(&manager, QList<QString>{"X", "Y"}, "zolva.x",
                                                                  Core::VersionRange("[1.0,2.0)"), "", &graph);
    EXPECT_EQ(searcher->GetType(), "UnifiedPackageGraphSearcher");
    EXPECT_EQ(searcher->GetSupportedVariables(), (QList<SupportedVariable>{{"X", true, false},
                                                                           {"X_IsEnabled", true, false},
                                                                           {"X_IsInstalled", true, false},
                                                                           {"X_IsSelected", true, false},
                                                                           {"Y", true, false},
                                                                           {"Y_IsEnabled", true, false},
                                                                           {"Y_IsInstalled", true, false},
                                                                           {"Y_IsSelected", true, false}}));
    manager.AddSearcher(searcher);
    EXPECT_EQ(manager.GetValue("X_IsSelected"), QVariant(true));
    // The manager stored true at the first read, so the change in the node stays unseen until the
    // updatable values are cleared.
    deep->selected = false;
    EXPECT_EQ(manager.GetValue("X_IsSelected"), QVariant(true)) << "kept until updatable values are cleared";
    manager.ClearUpdatableValues();
    EXPECT_EQ(manager.GetValue("X_IsSelected"), QVariant(false));
}

// The two warnings differ, so the log tells whether the graph or its root was null. The answer is
// still an entry with false, not an empty result.
TEST_F(GraphSearcherTest, NoGraphOrNoRoot)
{
    const FakeGraph empty;
    struct {
        const MetaVariables::IComponentGraph* graph;
        QString warning;
    } cases[] = {
        {nullptr, "<MetaVariablesManager> Can't execute UnifiedPackageGraphSearcher, because pointer to graph is "
                  "nullptr."},
        {&empty, "<MetaVariablesManager> Can't execute UnifiedPackageGraphSearcher, because pointer to graph root is "
                 "nullptr."},
    };
    for (const auto& test : cases) {
        UnifiedPackageGraphSearcher searcher(&manager, {"X"}, "zolva.x", DataModel::AnyVersionRange(), "", test.graph);
        const qsizetype mark = Mark();
        EXPECT_EQ(searcher.Execute("X_IsSelected"), (QHash<QString, QVariant>{{"X_IsSelected", false}}));
        EXPECT_EQ(LevelSince(mark, "WARNING"), QStringList{test.warning});
    }
}

} // namespace
