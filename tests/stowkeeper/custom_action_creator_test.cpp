// Custom-action descriptions become runnable actions with their names
// resolved through the meta-variables.
#include "stowkeeper/customactions/custom_action_creator.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "datamodel/actions/custom_action.h"
#include "datamodel/actions/deferred_custom_action.h"
#include "metavariables/meta_variables_manager.h"
#include "stowkeeper/customactions/dynamic_custom_action.h"
#include "stowkeeper/customactions/executable_custom_action.h"
#include "tests/support/log_test_support.h"

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using StowkeeperCommon::CustomActionCreator;
using StowkeeperCommon::DynamicCustomAction;
using StowkeeperCommon::ExecutableCustomAction;

namespace {

// Feeds custom-action descriptions, a payload list and a variables manager to
// CustomActionCreator::Create and inspects the runnable action that comes back. The fixture gives
// the payload folder, the installation folder and Mode known values, so a bracketed name has one
// expected result. Googletest builds a new fixture for each test, so a test may unset a variable
// without affecting another. The log captured by the base class shows which unresolved names are
// reported and which are passed over in silence.
class CustomActionCreatorTest : public MainLogTest {
protected:
    CustomActionCreatorTest()
    {
        variables->SetVariable(Core::payloadVariableName, "/cache/pkg");
        variables->SetVariable(Core::installDirVariableName, "/opt/product");
        variables->SetVariable("Mode", "quiet");
        DataModel::Payload payload;
        payload.SetFileName("tool.sh");
        payloads.append(payload);
    }

    // Stores the names exactly as given, brackets included, so that resolving them is left to
    // Create. An empty function asks for a program, a non-empty one for a library call.
    static DataModel::CustomAction Action(const QString& fileName, const QStringList& parameters,
                                          const QString& workingDirectory = {}, const QString& function = {},
                                          bool ignore = false)
    {
        DataModel::CustomAction action("act.id");
        action.SetFileName(fileName);
        for (const QString& parameter : parameters) {
            action.PushBackParameter(parameter);
        }
        action.SetWorkingDirectory(workingDirectory);
        action.SetFunction(function);
        action.SetIgnoreFailure(ignore);
        return action;
    }

    std::shared_ptr<MetaVariables::MetaVariablesManager> variables =
        std::make_shared<MetaVariables::MetaVariablesManager>();
    QList<DataModel::Payload> payloads;
};

TEST_F(CustomActionCreatorTest, NamesAreResolvedAndTheKindFollowsTheFunction)
{
    const auto program = CustomActionCreator::Create(Action("[Payload]/tool.sh", {"--mode=[Mode]", "[InstallDir]"}),
                                                     payloads, variables.get());
    const auto* executable = dynamic_cast<const ExecutableCustomAction*>(program.get());
    ASSERT_NE(executable, nullptr);
    EXPECT_EQ(executable->GetId(), "act.id");
    EXPECT_EQ(executable->GetFileName(), "/cache/pkg/tool.sh");
    EXPECT_EQ(executable->GetParameters(), (QList<QString>{"--mode=quiet", "/opt/product"}));
    // The description gave no working folder, so the value of the installation folder variable is
    // taken in its place.
    EXPECT_EQ(executable->GetWorkingDirectory(), "/opt/product");
    EXPECT_EQ(executable->GetPayloadFolder(), "/cache/pkg");
    EXPECT_EQ(executable->GetPayloads().size(), 1);

    // The function name "Entry" is what turns the result into a DynamicCustomAction. The ignore
    // flag set here must survive the conversion, because the action itself decides by it what a
    // failure returns.
    const auto library = CustomActionCreator::Create(Action("[Payload]/lib.so", {}, "[InstallDir]/bin", "Entry", true),
                                                     payloads, variables.get());
    const auto* dynamic = dynamic_cast<const DynamicCustomAction*>(library.get());
    ASSERT_NE(dynamic, nullptr);
    EXPECT_EQ(dynamic->GetFunction(), "Entry");
    EXPECT_EQ(dynamic->GetFileName(), "/cache/pkg/lib.so");
    EXPECT_TRUE(dynamic->GetIgnoreFailure());
}

TEST_F(CustomActionCreatorTest, TheWorkingDirectoryIsResolvedOrLeftEmptyWithoutAWord)
{
    const struct Case {
        const char* name;
        QString given;
        bool withInstallDir;
        QString expected;
    } cases[] = {
        {"given", "[InstallDir]/work", true, "/opt/product/work"},
        {"none: the installation folder", "", true, "/opt/product"},
        {"none and no installation folder", "", false, ""},
        {"unresolvable", "[Unknown]/work", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.withInstallDir) {
            // The variables manager is shared by the whole loop, so the installation folder stays
            // unset for the rows after this one. A row that needs [InstallDir] has to stand before
            // it.
            variables->UnsetVariable(Core::installDirVariableName);
        }
        const auto action = CustomActionCreator::Create(Action("/bin/true", {}, c.given), payloads, variables.get());
        // The cast is to a reference, so an action of the wrong kind throws std::bad_cast instead
        // of giving a null pointer to check.
        EXPECT_EQ(dynamic_cast<const ExecutableCustomAction&>(*action).GetWorkingDirectory(), c.expected);
    }
    // An unresolvable working folder becomes an empty one and leaves no line from the creator in
    // the log, unlike an unresolvable file name or parameter.
    EXPECT_FALSE(Logged().join('\n').contains("<CustomActionCreator>"));
}

TEST_F(CustomActionCreatorTest, UnresolvedNamesFailUnlessTheActionIgnoresFailures)
{
    const QString fileFailure =
        "<CustomActionCreator> An error was received when trying to resolve fileName:'[Missing]/tool.sh'";
    const QString parameterFailure = "<CustomActionCreator> An error was received when trying to resolve parameters";
    const struct Case {
        const char* name;
        QString fileName;
        QStringList parameters;
        QString reason;
    } cases[] = {
        {"file name", "[Missing]/tool.sh", {"[Mode]"}, fileFailure},
        {"a parameter", "[Payload]/tool.sh", {"[Mode]", "[Missing]"}, parameterFailure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            CustomActionCreator::Create(Action(c.fileName, c.parameters), payloads, variables.get());
            // Records the failure without leaving the test, so the remaining rows still run.
            ADD_FAILURE() << "no exception";
        } catch (const Core::CoreException& e) {
            EXPECT_EQ(e.GetReason(), c.reason);
        }
        // The same description with failures ignored gives an action instead of an exception, and
        // the text that was the exception's reason goes to the log.
        const auto kept =
            CustomActionCreator::Create(Action(c.fileName, c.parameters, {}, {}, true), payloads, variables.get());
        EXPECT_TRUE(Logged().contains(c.reason));
        // Parameters are resolved all together or not at all: with [Missing] in the list, even
        // [Mode] stays in its brackets. When only the file name fails, the parameters are still
        // resolved, so [Mode] becomes "quiet".
        EXPECT_EQ(kept->GetParameters(), c.reason == parameterFailure ? c.parameters : QStringList{"quiet"});
    }
}

TEST_F(CustomActionCreatorTest, ADeferredRecordKeepsItsResolvedNames)
{
    DataModel::DeferredCustomAction record("act.id");
    // A deferred record holds names that were resolved when it was written, so brackets in it are
    // plain characters of a path. Resolving "[odd]" a second time would fail or alter the file
    // name.
    record.SetFileName("/logs/pkg,v=1.0/[odd].sh");
    record.PushBackParameter("[Missing]");
    const auto action = CustomActionCreator::Create(record, payloads, variables.get());
    const auto& executable = dynamic_cast<const ExecutableCustomAction&>(*action);
    EXPECT_EQ(executable.GetFileName(), "/logs/pkg,v=1.0/[odd].sh");
    EXPECT_EQ(executable.GetParameters(), QList<QString>{"[Missing]"});
    // The working folder is the exception: the record gives none, so it still comes from the
    // installation folder variable.
    EXPECT_EQ(executable.GetWorkingDirectory(), "/opt/product");
}

} // namespace
