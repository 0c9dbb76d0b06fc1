/*
 * Checks which kind of searcher the factory makes from a definition, with and without a component
 * graph, and what that searcher then answers. One table drives the test: each row fills a fresh
 * definition, the factory is called on it twice, and the resulting type names are compared, with
 * an empty string standing for a null result. A searcher made with the graph is also run, against
 * a temporary tree, a fake package database and a fake graph. At the end the fake database's last
 * query shows whether the package fields arrived.
 */
#include "metavariables/searcher_creator.h"

#include "datamodel/searchers/searcher.h"
#include "metavariables/i_searcher.h"

#include "tests/metavariables/fakes.h"
#include "tests/metavariables/payload_fixture.h"
#include "tests/support/environment_guard.h"

#include <gtest/gtest.h>

#include <functional>

namespace searcher_creator_test {

using namespace ZolvaInstaller;
using DataModel::Searcher;
using MetaVariables::SearcherCreator;

namespace {

constexpr const char* kVariable = "ZOLVA_TEST_SEARCHER_CREATOR";

TEST(SearcherCreatorTest, EveryKindBecomesItsSearcher)
{
    Testing::PayloadFixture fixture;
    const QString file = fixture.tree.WriteFile("files/tool.txt", "x");
    const QString folder = fixture.tree.MakeDir("files/sub");
    // The script prints its first argument as the JSON value of V. The custom row therefore covers
    // both the passing of the parameter and the parsing of the output: the parameter p becomes
    // {"V": "p"} and is read back as p.
    fixture.AddPayload("print.sh", "#!/bin/sh\nprintf '{\"V\": \"%s\"}' \"$1\"\n");
    Testing::EnvironmentGuard environment;
    // The environment row expects its default d, so a value left over from the calling shell must
    // not be visible.
    environment.Unset(kVariable);
    Testing::FakeInstalledComponents database;
    database.folders = {"/opt/up"};
    Testing::FakeGraph graph;
    Testing::FakeNode& node = graph.Add("zolva.graph", "2.0", "de-de");
    node.selected = true;
    graph.root = &node;

    struct {
        const char* title;
        std::function<void(Searcher&)> define;
        QString type;      // without a graph; empty: no searcher
        QString typeGraph; // with a graph
        // Compared just for the searcher made with the graph; rows that yield none leave it empty.
        QVariant value;    // of "V" when the searcher is there
    } cases[] = {
        {"ids only", [](Searcher&) {}, "", "", {}},
        {"default value only", [](Searcher& s) { s.SetDefaultValue("d"); }, "FixedValueSearcher", "FixedValueSearcher",
         QString("d")},
        {"file with default",
         [&](Searcher& s) {
             // The file exists, so its path is expected and the default d must not replace it.
             s.SetFileName(file);
             s.SetDefaultValue("d");
         },
         "FileSearcher", "FileSearcher", file},
        {"file with version",
         [&](Searcher& s) {
             // The pattern matches both files/tool.txt and files/sub; the expected answer is the
             // folder.
             s.SetFileName(fixture.tree.Join("files/*"));
             s.SetFileVersion("[1.0,)");
         },
         "FileSearcher", "FileSearcher", folder},
        {"environment with default",
         [](Searcher& s) {
             s.SetEnvironmentVar(kVariable);
             s.SetDefaultValue("d");
         },
         "EnvironmentSearcher", "EnvironmentSearcher", QString("d")},
        {"custom",
         [](Searcher& s) {
             // [Payload] resolves to the fixture's folder, where print.sh was written and listed
             // with its SHA-256 above.
             s.SetCustomFileName("[Payload]/print.sh");
             s.PushBackCustomParameter("p");
             s.SetCustomOutputFormat("json");
             s.SetDefaultValue("d");
         },
         "CustomSearcher", "CustomSearcher", QString("p")},
        {"installed package",
         [](Searcher& s) {
             s.SetUpName("zolva.up");
             s.SetUpVersion("[1.0,2.0]");
             s.SetUpLanguage("en-us");
             s.SetUpProductName("zolva.product");
             s.SetUpProductVersion("[3.0,)");
             s.SetUpProductLanguage("de-de");
         },
         "UnifiedPackageDatabaseSearcher", "UnifiedPackageDatabaseSearcher", QString("/opt/up")},
        {"graph package",
         [](Searcher& s) {
             // This row is where the two calls differ: without a graph the definition yields no
             // searcher at all.
             s.SetGraphUpName("zolva.graph");
             s.SetGraphUpVersion("[2.0]");
             s.SetGraphUpLanguage("de-de");
         },
         "", "UnifiedPackageGraphSearcher", true},
        {"registry with default",
         [](Searcher& s) {
             // A default alone makes a FixedValueSearcher, as in the second row. Next to a
             // registry key it does not, and the same holds for the msi, rpm and deb rows below.
             s.SetRegistryKey("HKLM\\x");
             s.SetDefaultValue("d");
         },
         "",
         "",
         {}},
        {"msi with default",
         [](Searcher& s) {
             s.SetMsiProductCode("{12345678-1234-1234-1234-123456789012}");
             s.SetDefaultValue("d");
         },
         "",
         "",
         {}},
        {"rpm with default",
         [](Searcher& s) {
             s.SetRpmName("tool");
             s.SetDefaultValue("d");
         },
         "",
         "",
         {}},
        {"deb with default",
         [](Searcher& s) {
             s.SetDebName("tool");
             s.SetDefaultValue("d");
         },
         "",
         "",
         {}},
    };
    for (const auto& test : cases) {
        Searcher definition;
        // Every definition gets the id V here, so the first row's empty function leaves a
        // definition with an id and nothing else.
        definition.PushBackId("V");
        test.define(definition);
        const auto plain = SearcherCreator::CreateSearcher(&fixture.manager, definition, fixture.payloads, &database);
        const auto withGraph =
            SearcherCreator::CreateSearcher(&fixture.manager, definition, fixture.payloads, &database, &graph);
        EXPECT_EQ(plain ? plain->GetType() : QString(), test.type) << test.title;
        EXPECT_EQ(withGraph ? withGraph->GetType() : QString(), test.typeGraph) << test.title;
        if (withGraph) {
            EXPECT_EQ(withGraph->GetSupportedVariables().first().name, "V") << test.title;
            EXPECT_EQ(withGraph->Execute("V").value("V"), test.value) << test.title;
        }
    }
    // The installed package row is the one that sets these six fields. The assertion stops the
    // test before last() is called on an empty list.
    ASSERT_FALSE(database.queries.isEmpty());
    EXPECT_EQ(Testing::Describe(database.queries.last()), "zolva.up|[1.0,2.0]|en-us|zolva.product|[3.0,)|de-de");
}

} // namespace

}  // namespace searcher_creator_test
