// The set-up of a component's searchers, in the back end's form and the
// installer's: only kinds the program can answer get a searcher, in the order
// of the definitions; only the installer can answer from the component graph.
#include "metavariables/searchers_initializer.h"

#include "datamodel/payload/payload.h"
#include "datamodel/searchers/searcher.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/metavariables/fakes.h"
#include "tests/support/log_test_support.h"
#include "tests/support/environment_guard.h"

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using MetaVariables::MetaVariablesManager;
using MetaVariables::SearchersInitializer;

namespace {

DataModel::Searcher EnvironmentDefinition(const QString& id, const QString& variable)
{
    DataModel::Searcher searcher;
    searcher.PushBackId(id);
    searcher.SetEnvironmentVar(variable);
    return searcher;
}

// Stands for a kind that gets no searcher, although its key and value name are both filled in.
DataModel::Searcher RegistryDefinition(const QString& id)
{
    DataModel::Searcher searcher;
    searcher.PushBackId(id);
    searcher.SetRegistryKey("HKLM\\Software\\Zolva");
    searcher.SetRegistryValue("Path");
    return searcher;
}

// Two of the three definitions share the id FirstFolder, with the registry one between them. The
// skipped definition must not keep the one after it from being set up, and the shared name must
// end up with the last definition's value.
TEST(SearchersInitializerTest, BindsTheNamesOfTheKindsItCanAnswerAndSkipsTheOthers)
{
    Testing::EnvironmentGuard environment;
    // The two values differ so that the result tells which of the two definitions answered.
    environment.Set("ZOLVA_SEARCHER_FIRST", "first value").Set("ZOLVA_SEARCHER_SECOND", "second value");
    const auto variables = std::make_shared<MetaVariablesManager>();

    // The empty payload list and the null database are enough here, because no definition asks for
    // a program or an installed package.
    SearchersInitializer::Initialize(variables,
                                     {EnvironmentDefinition("FirstFolder", "ZOLVA_SEARCHER_FIRST"),
                                      RegistryDefinition("RegistryFolder"),
                                      EnvironmentDefinition("FirstFolder", "ZOLVA_SEARCHER_SECOND")},
                                     {}, nullptr);

    EXPECT_TRUE(variables->GetVariables().contains("FirstFolder"));
    // The skipped definition leaves its name unbound, rather than bound to an empty value.
    EXPECT_FALSE(variables->GetVariables().contains("RegistryFolder"));
    EXPECT_EQ(variables->GetValue("FirstFolder").toString(), "second value") << "the later definition wins the name";
}

// The range [1.0,) has no upper end, so the graph's zolva.tools at 2.0 falls inside it.
DataModel::Searcher GraphDefinition(const QString& id, const QString& component)
{
    DataModel::Searcher searcher;
    searcher.PushBackId(id);
    searcher.SetGraphUpName(component);
    searcher.SetGraphUpVersion("[1.0,)");
    return searcher;
}

// Sets up the same definition list in both forms. With the graph argument the names are answered
// from the nodes; without it they stay unbound, and a read reaches whatever the parent manager
// holds.
TEST(SearchersInitializerTest, OnlyTheInstallersFormAnswersAGraphDefinitionFromTheGraph)
{
    Testing::FakeGraph graph;
    Testing::FakeNode& root = graph.Add("zolva.product");
    Testing::FakeNode& tools = graph.Add("zolva.tools", "2.0");
    tools.selected = true;
    // The wanted component is a child of the root, so it has to be found by walking the graph and
    // not just by looking at the root.
    root.children = {&tools};
    graph.root = &root;
    const QList<DataModel::Searcher> definitions{GraphDefinition("ToolsInGraph", "zolva.tools")};

    const auto installer = std::make_shared<MetaVariablesManager>();
    SearchersInitializer::Initialize(installer, definitions, {}, nullptr, &graph);
    EXPECT_TRUE(installer->GetValue("ToolsInGraph").toBool());
    // One definition binds two names: its id, and the id followed by _IsSelected, which follows
    // the node's selected flag.
    EXPECT_TRUE(installer->GetValue("ToolsInGraph_IsSelected").toBool());
    tools.selected = false;
    // The flag was already read as true. Clearing the updatable values makes the next read go back
    // to the graph, where it is now false.
    installer->ClearUpdatableValues();
    EXPECT_FALSE(installer->GetValue("ToolsInGraph_IsSelected").toBool()) << "asked again from the graph";

    const auto parent = std::make_shared<MetaVariablesManager>();
    // The parent holds a value under the very name the definition uses, so the read below shows
    // whether the child has bound that name itself.
    parent->SetVariable("ToolsInGraph", "from the parent", nullptr, false, false);
    const auto backEnd = std::make_shared<MetaVariablesManager>(parent);
    SearchersInitializer::Initialize(backEnd, definitions, {}, nullptr);
    EXPECT_FALSE(backEnd->GetVariables().contains("ToolsInGraph"));
    EXPECT_EQ(backEnd->GetValue("ToolsInGraph").toString(), "from the parent") << "the name falls through";
}

class SearchersInitializerLogTest : public Testing::MainLogTest {};

// Calls both forms without a manager. Each must return after a warning, with no exception and no
// access through the null pointer.
TEST_F(SearchersInitializerLogTest, ANullManagerOnlyWarnsInBothForms)
{
    Testing::FakeGraph graph;
    const QList<DataModel::Searcher> definitions{EnvironmentDefinition("Home", "HOME"),
                                                 GraphDefinition("ToolsInGraph", "zolva.tools")};

    SearchersInitializer::Initialize(nullptr, definitions, {}, nullptr);
    SearchersInitializer::Initialize(nullptr, definitions, {}, nullptr, &graph);

    // Two definitions go into each of the two calls, yet two lines are expected: the warning is
    // written once per call, not once per definition.
    EXPECT_EQ(Logged().filter("Can't initialize searchers, because pointer to meta variables manager is nullptr.").size(),
              2);
}

} // namespace
