/*
 * Runs the reset, searcher and default selection filters on small graphs written in a text
 * notation and checks what they leave behind: state lines, meta variables, logged dumps and
 * explored marks. A MemoryGraph holds the nodes and manifests, and Built resolves the dependencies
 * before a filter gets the graph by pointer. Changed states, load hooks and load failures are put
 * in after the build, so that the filter meets them and the build does not. Where log lines are
 * counted, the mark is taken just before the filter runs. The last test runs the three filters as
 * one sequence.
 */
#include "installclient/engine/filters/default_selection_filter.h"
#include "installclient/engine/filters/reset_filter.h"
#include "installclient/engine/filters/searcher_filter.h"

#include "core/core_exception.h"
#include "core/sequence/execution_sequence.h"
#include "database/db/cache_database.h"
#include "database/db/installed_component_folders.h"
#include "datamodel/language.h"
#include "installclient/engine/dependency_builder.h"
#include "installclient/engine/selection.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/support/graph_notation.h"
#include "tests/support/log_lines_test.h"

#include <gtest/gtest.h>

#include <functional>

namespace ZolvaInstaller::InstallClient {
namespace filters_test {
namespace {

using Testing::ExploredCount;
using Testing::MemoryGraph;

class FiltersTest : public Testing::LogLinesTest {
protected:
    // The nodes of the returned graph are the ones `package` holds, which is why tests can change
    // them through package.Node; `package` must therefore outlive the graph.
    ComponentGraph Built(MemoryGraph& package)
    {
        ComponentGraph graph = package.Graph();
        BuildDependenciesFrom(graph, graph.root);
        return graph;
    }

    // How many state dumps were logged since `mark`.
    qsizetype DumpsSince(qsizetype mark) const { return Testing::FirstLines(LevelSince(mark, "MESSAGE")).count("Graph State Dump."); }

    using MakeFilter = std::function<std::unique_ptr<BaseFilter>(ComponentGraph*)>;
    // `name` serves both as the trace label and as the text GetName() has to return, so it must
    // match the filter exactly.
    struct Kind {
        const char* name;
        MakeFilter make;
    };
    // Factories instead of finished filters, because the test also needs each filter on a null
    // graph and on a graph without a root. The searcher filter can do without installed folders
    // here, as no manifest in that test defines a searcher.
    const QList<Kind> kinds{
        {"ResetFilter", [](ComponentGraph* g) { return std::make_unique<ResetFilter>(g); }},
        {"SearcherFilter", [](ComponentGraph* g) { return std::make_unique<SearcherFilter>(g, nullptr); }},
        {"DefaultSelectionFilter", [](ComponentGraph* g) { return std::make_unique<DefaultSelectionFilter>(g); }},
    };
};

TEST_F(FiltersTest, EveryFilterRollsBackOnFailureAndDoesNothingWithoutGraph)
{
    MemoryGraph package("P(product): A req");
    ComponentGraph graph = Built(package);
    // Has a valid pool but no root, so a filter that tests only the graph pointer would go on and
    // use the null root.
    ComponentGraph withoutRoot(nullptr, &package.pool);
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::unique_ptr<BaseFilter> filter = kind.make(&graph);
        EXPECT_EQ(filter->GetName(), kind.name);
        EXPECT_TRUE(filter->IsRollbackOnFailure());
        EXPECT_FALSE(filter->IsFailOnIgnoredRollback());

        package.Node("A")->selectionState = 1;
        // A has just been marked selected, so these lines differ from the built state. A rollback
        // that reset the graph would show up as a difference, although the filter has not been
        // executed.
        const QStringList before = Testing::StateLines(graph);
        filter->Rollback();
        EXPECT_EQ(Testing::StateLines(graph), before);

        const qsizetype mark = Mark();
        kind.make(nullptr)->Execute();
        kind.make(&withoutRoot)->Execute();
        EXPECT_TRUE(LinesSince(mark).isEmpty()) << qPrintable(LinesSince(mark).join('\n'));
    }
}

TEST_F(FiltersTest, ResetFilterReturnsTheGraphToItsBuiltStateAndDumpsIt)
{
    MemoryGraph package("P(product): A req; B rec");
    ComponentGraph graph = Built(package);
    // Gives the reset something to undo at three places: the selection, a disabled node and an
    // ignored edge.
    Select(graph, graph.root, false);
    package.Disable("B");
    graph.root->children[0].data->ignored = true;
    const qsizetype mark = Mark();
    ResetFilter(&graph).Execute();

    EXPECT_EQ(Testing::StateLines(graph), (QStringList{"P,v=1, Enabled, Not Selected, Not Installed",
                                                       "A,v=1, Enabled, Not Selected, Not Installed",
                                                       "B,v=1, Enabled, Not Selected, Not Installed"}));
    // State lines tell about nodes only, so the flag on the edge has to be read directly.
    EXPECT_FALSE(graph.root->children[0].data->ignored);
    EXPECT_EQ(DumpsSince(mark), 1);
    // Walks mark the nodes they have seen as explored. A mark left behind would make the next walk
    // pass over that node and what lies below it.
    EXPECT_EQ(ExploredCount(package.pool), 0);
}

TEST_F(FiltersTest, DefaultSelectionKeepsWhatSelectGaveAndDumpsOnce)
{
    struct Case {
        const char* notation;
        QStringList states;
    };
    // In the first graph, selecting P brings in the required A and the recommended R but leaves
    // out the optional O. In the second, the required Z is disabled, so P cannot be selected, and
    // R stays unselected along with it.
    const Case cases[] = {
        {"P(product): A req; O opt visible; R rec visible",
         {"P,v=1, Enabled, Selected, Not Installed", "A,v=1, Enabled, Selected, Not Installed",
          "O,v=1, Enabled, Not Selected, Not Installed", "R,v=1, Enabled, Selected, Not Installed"}},
        {"P(product): R rec; Z req",
         {"P,v=1, Enabled, Not Selected, Not Installed", "R,v=1, Enabled, Not Selected, Not Installed",
          "Z,v=1, Disabled, Not Selected, Not Installed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notation);
        MemoryGraph package(c.notation);
        ComponentGraph graph = Built(package);
        // The letter Z in the notation is what triggers the disabling, so a new case must use that
        // name only for a component it wants disabled.
        if (QString(c.notation).contains("Z")) {
            package.Disable("Z");
        }
        const qsizetype mark = Mark();
        DefaultSelectionFilter(&graph).Execute();
        EXPECT_EQ(Testing::StateLines(graph), c.states);
        EXPECT_EQ(DumpsSince(mark), 1);
        EXPECT_EQ(ExploredCount(package.pool), 0);
    }
}

class SearcherFilterTest : public FiltersTest {
protected:
    // Dereferences the node's variables without a check, so it must not be called for a node whose
    // `metaVariables` is null.
    static QString Value(ComponentNode* node, const QString& name)
    {
        return node->metaVariables->GetValue(name).toString();
    }

    // Adds to the component's manifest a searcher definition for `variable`.
    static void AddSearcher(MemoryGraph& package, const QString& component, const QString& variable,
                            const std::function<void(DataModel::Searcher&)>& define)
    {
        DataModel::Searcher definition;
        // The variable's name becomes the searcher's id; `define` then adds the criteria, before
        // the manifest receives the definition.
        definition.PushBackId(variable);
        define(definition);
        package.Manifest(component).PushBackSearcher(definition);
    }
};

TEST_F(SearcherFilterTest, DisplayVariablesComeFromTheLocalizedResourceElseFromTheManifest)
{
    // Three levels of fallback: A has a localized title and version, B only a title, and P no
    // display data at all. B's version thus comes from its manifest as "1", and P shows its id and
    // the 2.1 given after the @.
    MemoryGraph package("P@2.1(product): A req; B req");
    DataModel::LocalizedResource resource;
    // The resource has to carry the current language to be the one that is picked for display.
    resource.SetLanguage(DataModel::CurrentLanguage);
    resource.SetTitle("Alpha Tools");
    resource.SetVersion("2024 Edition");
    DataModel::Display display;
    display.PushBackLocalizedResource(resource);
    package.Manifest("A").SetDisplay(display);
    DataModel::LocalizedResource titleOnly;
    titleOnly.SetLanguage(DataModel::CurrentLanguage);
    titleOnly.SetTitle("Beta");
    DataModel::Display betaDisplay;
    betaDisplay.PushBackLocalizedResource(titleOnly);
    package.Manifest("B").SetDisplay(betaDisplay);
    ComponentGraph graph = Built(package);

    // The second run finds the variables already set and must arrive at the same values.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        SearcherFilter(&graph, nullptr).Execute();
        EXPECT_EQ(Value(package.Node("A"), "DisplayName"), "Alpha Tools");
        EXPECT_EQ(Value(package.Node("A"), "DisplayVersion"), "2024 Edition");
        EXPECT_EQ(Value(package.Node("B"), "DisplayName"), "Beta");
        EXPECT_EQ(Value(package.Node("B"), "DisplayVersion"), "1");
        EXPECT_EQ(Value(graph.root, "DisplayName"), "P");
        EXPECT_EQ(Value(graph.root, "DisplayVersion"), "2.1");
        EXPECT_EQ(ExploredCount(package.pool), 0);
    }
    // Plain values: no searcher, neither updatable nor a setting.
    const MetaVariables::MetaVariableValue stored = package.Node("A")->metaVariables->GetVariables().value("DisplayName");
    EXPECT_FALSE(stored.updatable);
    EXPECT_FALSE(stored.setting);
    EXPECT_FALSE(stored.searcher);
}

TEST_F(SearcherFilterTest, VisitsChildrenFirstASharedChildOnceAndSkipsNodesWithoutVariables)
{
    // D hangs below both B and C, and C loses its variables after the build. From P the walk goes
    // down to D, then B; under C it finds D already explored, takes E, and ends with C and P.
    MemoryGraph package("P(product): B req; C req\nB: D req\nC: D rec; E opt");
    ComponentGraph graph = Built(package);
    package.Node("C")->metaVariables = nullptr;
    QStringList visits;
    // The name is captured by value because the loop variable changes, while the list is captured
    // by reference so that the hooks share one record.
    for (const char* name : {"P", "B", "C", "D", "E"}) {
        package.Source(name).onLoad = [&visits, name] { visits.append(name); };
    }
    SearcherFilter(&graph, nullptr).Execute();

    // C is in the list too: its manifest is loaded even though it has no variables to fill.
    EXPECT_EQ(visits, (QStringList{"D", "B", "E", "C", "P"}));
    EXPECT_EQ(Value(package.Node("E"), "DisplayName"), "E"); // below the skipped C
}

TEST_F(SearcherFilterTest, RegistersGraphSearchersThatAnswerThroughTheGraph)
{
    MemoryGraph package("P(product): L rec visible; M opt visible");
    // The range "[1,)" means version 1 or higher, so it matches L, which has the default version
    // 1. The single id Lib also yields the variables with the suffixes _IsSelected, _IsEnabled and
    // _IsInstalled.
    AddSearcher(package, "P", "Lib", [](DataModel::Searcher& definition) {
        definition.SetGraphUpName("L");
        definition.SetGraphUpVersion("[1,)");
    });
    ComponentGraph graph = Built(package);
    SearcherFilter(&graph, nullptr).Execute();

    MetaVariables::MetaVariablesManager& variables = *graph.root->metaVariables;
    // Being in the graph is enough for Lib to be true; nothing is selected at this point.
    EXPECT_TRUE(variables.GetValue("Lib").toBool());
    EXPECT_FALSE(variables.GetValue("Lib_IsSelected").toBool());
    Select(graph, graph.root, false);
    variables.ClearUpdatableValues(); // as the selection workers do after a change
    EXPECT_TRUE(variables.GetValue("Lib_IsSelected").toBool());
    EXPECT_TRUE(variables.GetValue("Lib_IsEnabled").toBool());
    EXPECT_FALSE(variables.GetValue("Lib_IsInstalled").toBool());
}

TEST_F(SearcherFilterTest, InstalledPackageSearchersAskTheCacheDatabase)
{
    using namespace StowkeeperCommon::DB;
    // The database's records, not the installer's classes of the same names.
    using StowkeeperCommon::DB::Component;
    using StowkeeperCommon::DB::Product;
    Testing::TempTree files;
    const QString path = files.Join("stowkeeper.db");
    // The parameter is taken by value and returned, so one lambda fills product, component and
    // package records alike.
    const auto record = [](auto record, const QString& id, const QString& version) {
        record.SetId(id);
        record.Set("version", version);
        return record;
    };
    const auto packageRecord = [&](const QString& id) {
        PackageRecord package = record(PackageRecord(), id, "1.0");
        package.Set("installer_id", "zolva.installer");
        package.Set("installer_cache_path", "/var/cache/zolva/" + id);
        package.Set("download_cache_path", "/var/cache/zolva/downloads/" + id);
        return package;
    };
    // The writer lives only inside this block, so it is closed before the same file is opened for
    // reading below. A database error ends the test with its reason.
    try {
        CacheDatabase writer(path, Core::Database::OpenMode::ReadWrite);
        writer.SetOnConflictAction(Core::Database::ConflictAction::Ignore); // as the back end registers
        Product suite = record(Product(), "zolva.suite", "1.0");
        suite.Set("language", "");
        const InstallDir folder("dir.one", "/opt/one", 0);
        writer.PutProduct(suite, folder, packageRecord("zolva.suite.pkg"));
        Component tool = record(Component(), "zolva.tool", "1.0");
        tool.Set("language", "");
        tool.Set("type", "zip");
        writer.PutComponent(tool, suite, folder, packageRecord("zolva.tool.pkg"));
    } catch (const Core::CoreException& e) {
        FAIL() << qPrintable(e.GetReason());
    }
    CacheDatabase database(path, Core::Database::OpenMode::Read);
    InstalledComponentFolders installed(database); // kept beside the database, as its owner does

    MemoryGraph package("P(product): A req");
    // SetUpName, unlike SetGraphUpName, looks among the installed packages. The graph has no
    // zolva.tool, so the answer can only come from the database: 1.0 lies within [1,2), and the
    // value is the folder the tool was registered with.
    AddSearcher(package, "A", "ToolDir", [](DataModel::Searcher& definition) {
        definition.SetUpName("zolva.tool");
        definition.SetUpVersion("[1,2)");
    });
    ComponentGraph graph = Built(package);
    SearcherFilter(&graph, &installed).Execute();

    EXPECT_EQ(Value(package.Node("A"), "ToolDir"), "/opt/one");
}

TEST_F(SearcherFilterTest, AManifestThatFailsToLoadFailsTheFilterAndItsSequence)
{
    MemoryGraph package("P(product): A req; B req");
    // The failure is set only after this call, because the build has to succeed for the sequence
    // to start at all.
    ComponentGraph graph = Built(package);
    package.Source("B").failure = "Manifest damaged.";
    Core::Sequence::ExecutionSequence sequence;
    sequence.AddStep(std::make_unique<ResetFilter>(&graph));
    sequence.AddStep(std::make_unique<SearcherFilter>(&graph, nullptr));
    // Comes after the failing step on purpose: P and its required children are enabled, so this
    // filter would select P if it ran.
    sequence.AddStep(std::make_unique<DefaultSelectionFilter>(&graph));
    try {
        sequence.Execute();
        FAIL() << "no exception";
    } catch (const Core::CoreException& e) {
        // The sequence reports its own general reason; the text "Manifest damaged." is not what
        // the caller gets from GetReason().
        EXPECT_EQ(e.GetReason(), "Sequence execution failed.");
    }
    // The exception cuts the walk short at B, when A is already done and P is not, and still no
    // explored mark may remain.
    EXPECT_EQ(ExploredCount(package.pool), 0);
    EXPECT_FALSE(graph.root->IsSelected()); // the default selection did not run
}

} // namespace
}  // namespace filters_test
} // namespace ZolvaInstaller::InstallClient
