// The back end's set-up of a package's searchers: only kinds the back end can
// answer get a searcher, in the order of the definitions.
#include "stowkeeper/searchers_initializer.h"

#include "datamodel/payload/payload.h"
#include "datamodel/searchers/searcher.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/support/environment_guard.h"

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using MetaVariables::MetaVariablesManager;
using MetaVariables::SearchersInitializer;

namespace {

// The id becomes the variable name that the test looks up, while the environment variable supplies
// the value, so two definitions can share an id and still read different sources.
DataModel::Searcher EnvironmentDefinition(const QString& id, const QString& variable)
{
    DataModel::Searcher searcher;
    searcher.PushBackId(id);
    searcher.SetEnvironmentVar(variable);
    return searcher;
}

// Stands for a kind that gets no searcher here; the test relies on its id staying unbound, whether
// or not the key exists on the machine.
DataModel::Searcher RegistryDefinition(const QString& id)
{
    DataModel::Searcher searcher;
    searcher.PushBackId(id);
    searcher.SetRegistryKey("HKLM\\Software\\Zolva");
    searcher.SetRegistryValue("Path");
    return searcher;
}

TEST(SearchersInitializerTest, BindsTheNamesOfTheKindsItCanAnswerAndSkipsTheOthers)
{
    Testing::EnvironmentGuard environment;
    // The two values differ so that the last check can tell which of the definitions sharing an id
    // supplied the result.
    environment.Set("ZOLVA_SEARCHER_FIRST", "first value").Set("ZOLVA_SEARCHER_SECOND", "second value");
    const auto variables = std::make_shared<MetaVariablesManager>();

    // The registry definition sits between the two environment ones, so reading "second value" at
    // the end also proves that skipping it does not stop the definitions after it.
    SearchersInitializer::Initialize(variables,
                                     {EnvironmentDefinition("FirstFolder", "ZOLVA_SEARCHER_FIRST"),
                                      RegistryDefinition("RegistryFolder"),
                                      EnvironmentDefinition("FirstFolder", "ZOLVA_SEARCHER_SECOND")},
                                     {}, nullptr);

    EXPECT_TRUE(variables->GetVariables().contains("FirstFolder"));
    EXPECT_FALSE(variables->GetVariables().contains("RegistryFolder"));
    EXPECT_EQ(variables->GetValue("FirstFolder").toString(), "second value") << "the later definition wins the name";
}

} // namespace
