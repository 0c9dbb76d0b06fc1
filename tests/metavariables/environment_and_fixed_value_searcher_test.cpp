/*
 * Checks two searchers through a real manager: one takes its text from an environment variable or
 * a default, the other hands out one fixed text. Each test registers a searcher with the manager
 * and then asks for a value by id, which makes the manager call the searcher and keep what it
 * found. Where log lines are checked, the mark is taken just before the lookup, so that earlier
 * lines do not count.
 */
#include "metavariables/environment_searcher.h"
#include "metavariables/fixed_value_searcher.h"
#include "metavariables/meta_variables_manager.h"

#include "tests/support/environment_guard.h"
#include "tests/support/log_lines_test.h"

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using MetaVariables::EnvironmentSearcher;
using MetaVariables::FixedValueSearcher;
using MetaVariables::MetaVariablesManager;
using MetaVariables::SupportedVariable;

namespace {

constexpr const char* kVariable = "ZOLVA_TEST_ENVIRONMENT_SEARCHER";

class EnvironmentSearcherTest : public Testing::LogLinesTest {};

TEST_F(EnvironmentSearcherTest, ValueOrDefault)
{
    struct {
        const char* title;
        const char* value; // null: not set
        QString defaultValue;
        QString expected;
    } cases[] = {
        {"set", "/opt/tool", "fallback", "/opt/tool"},
        {"set but empty", "", "fallback", ""},
        {"absent", nullptr, "fallback", "fallback"},
        {"absent with empty default", nullptr, "", ""},
        {"reference kept as text", "[InstallDir]/bin", "", "[InstallDir]/bin"},
    };
    for (const auto& test : cases) {
        // Guard and manager are new for each case, so a "Tool" value kept by one manager cannot
        // answer the next case.
        Testing::EnvironmentGuard environment;
        // Tests the pointer, not the text: "" is set as an empty variable and must win over
        // "fallback". Null unsets the variable, so a value inherited from the calling shell cannot
        // leak into the absent cases.
        if (test.value) {
            environment.Set(kVariable, test.value);
        } else {
            environment.Unset(kVariable);
        }
        MetaVariablesManager manager;
        manager.AddSearcher(
            std::make_shared<EnvironmentSearcher>(&manager, QList<QString>{"Tool"}, kVariable, test.defaultValue));
        const QVariant value = manager.GetValue("Tool", false);
        // toString() of an invalid QVariant is also empty, so without the type check the cases
        // expecting "" would pass even if nothing was found.
        EXPECT_EQ(value.typeId(), QMetaType::QString) << test.title;
        EXPECT_EQ(value.toString(), test.expected) << test.title;
        // A found text, even an empty one, is a value: the manager keeps it.
        EXPECT_TRUE(manager.GetVariables().value("Tool").value.isValid()) << test.title;
    }
}

TEST_F(EnvironmentSearcherTest, EachIdIsReadWhenAskedForAndLogged)
{
    Testing::EnvironmentGuard environment;
    environment.Set(kVariable, "first");
    MetaVariablesManager manager;
    auto searcher = std::make_shared<EnvironmentSearcher>(&manager, QList<QString>{"One", "Two"}, kVariable, "d");
    EXPECT_EQ(searcher->GetType(), "EnvironmentSearcher");
    EXPECT_EQ(searcher->GetSupportedVariables(),
              (QList<SupportedVariable>{{"One", false, false}, {"Two", false, false}}));
    manager.AddSearcher(searcher);

    const qsizetype mark = Mark();
    EXPECT_EQ(manager.GetValue("One", false), QVariant(QString("first")));
    EXPECT_TRUE(LevelSince(mark, "MESSAGE")
                    .contains("<MetaVariablesManager> Searcher 'EnvironmentSearcher' is called for var 'One'"));
    // Both ids share one searcher and one variable, yet asking for "One" must not fill in "Two".
    EXPECT_FALSE(manager.GetVariables().value("Two").value.isValid());

    // "Two" is first read after the change and gives "second", while "One" stays at the kept
    // "first". Reading the variable once in the constructor would break the former, searching
    // again on each lookup the latter.
    environment.Set(kVariable, "second");
    EXPECT_EQ(manager.GetValue("Two", false), QVariant(QString("second")));
    EXPECT_EQ(manager.GetValue("One", false), QVariant(QString("first")));
}

class FixedValueSearcherTest : public Testing::LogLinesTest {};

TEST_F(FixedValueSearcherTest, SameTextForEveryIdResolvedOnlyByTemplates)
{
    // The folder is known only to the parent manager, so resolving the text also needs the child
    // to look there.
    auto root = std::make_shared<MetaVariablesManager>();
    root->SetVariable("InstallDir", QString("/opt/app"));
    MetaVariablesManager manager(root);
    auto searcher = std::make_shared<FixedValueSearcher>(&manager, QList<QString>{"Bin", "Tools"}, "[InstallDir]/bin");
    EXPECT_EQ(searcher->GetType(), "FixedValueSearcher");
    manager.AddSearcher(searcher);

    const qsizetype mark = Mark();
    EXPECT_EQ(manager.GetValue("Bin", false), QVariant(QString("[InstallDir]/bin")));
    EXPECT_TRUE(LevelSince(mark, "MESSAGE")
                    .contains("<MetaVariablesManager> Searcher 'FixedValueSearcher' is called for variable with name "
                              "'Bin', and value '[InstallDir]/bin'"));
    // Resolves in two steps: "[Tools]/run" becomes "[InstallDir]/bin/run", then
    // "/opt/app/bin/run". GetValue above leaves the inner reference as it is.
    EXPECT_EQ(manager.ResolveAllNames("[Tools]/run"), "/opt/app/bin/run");

    auto empty = std::make_shared<FixedValueSearcher>(&manager, QList<QString>{"Empty"}, "");
    manager.AddSearcher(empty);
    // An empty text counts as found, so the reference disappears instead of staying in the result.
    EXPECT_EQ(manager.ResolveAllNames("x[Empty]y"), "xy");
}

} // namespace
