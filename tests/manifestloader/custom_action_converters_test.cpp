/*
 * Turns JSON objects into CustomAction values with ManifestLoader::JsonObjectToCustomAction and
 * checks the stored fields or the error. ToAction is the way in for input that must convert, while
 * refused input sits in a table handed to ExpectConversions. No action is run and no condition is
 * evaluated here: text, flags and enum values are compared as they were stored.
 */
#include "manifestloader/manifest_loader.h"

#include "datamodel/actions/custom_action.h"
#include "tests/manifestloader/loader_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::LogicErrorException;
using DataModel::CustomAction;
using DataModel::ExecutionType;

CustomAction ToAction(const QString& text)
{
    return Convert(&ManifestLoader::JsonObjectToCustomAction, text);
}

TEST(JsonObjectToCustomActionTest, ReadsEveryKey)
{
    // The key 'condition' is not one the converter uses: its value is dropped without an error,
    // and the expression comes from 'executionCondition' alone.
    const CustomAction a = ToAction(R"j({
        "id": "zolva.register", "executionCondition": {"expression": "[IsUpgrade] && !Silent"},
        "workingDirectory": "[InstallDir]/bin", "fileName": "bin/register", "function": "Register",
        "ignoreFailure": true, "deferred": true, "executionType": "pre-remove",
        "parameters": ["--all", "--all", "[InstallDir]"], "certificateFileNames": ["ca.pem", "signer.pem"],
        "condition": "ignored"})j");
    EXPECT_EQ(a.GetId(), "zolva.register");
    EXPECT_EQ(a.GetExecutionCondition().GetExpression(), "[IsUpgrade] && !Silent");
    // The placeholder in brackets is kept as written; nothing is expanded during conversion.
    EXPECT_EQ(a.GetWorkingDirectory(), "[InstallDir]/bin");
    EXPECT_EQ(a.GetFileName(), "bin/register");
    EXPECT_EQ(a.GetFunction(), "Register");
    EXPECT_TRUE(a.GetIgnoreFailure());
    EXPECT_TRUE(a.GetDeferredFlag());
    EXPECT_EQ(a.GetExecutionType(), ExecutionType::preRemove);
    // Order and repeats are part of a parameter list, so the doubled --all must survive.
    EXPECT_EQ(a.GetParameters(), QList<QString>({"--all", "--all", "[InstallDir]"}));
    EXPECT_EQ(a.GetCertificateFileNames(), QList<QString>({"ca.pem", "signer.pem"}));
}

TEST(JsonObjectToCustomActionTest, TheRequiredKeysAloneLeaveTheRestEmpty)
{
    // These three keys are required: leaving out any one of them gives an error, as
    // RefusesBadActions shows.
    const CustomAction a = ToAction(R"j({"id": "a", "fileName": "run", "executionType": "post-remove"})j");
    EXPECT_EQ(a.GetExecutionType(), ExecutionType::postRemove);
    // An absent condition reads as an empty expression, whereas a condition object that is present
    // must contain one: {} is refused in RefusesBadActions.
    EXPECT_EQ(a.GetExecutionCondition().GetExpression(), "");
    EXPECT_EQ(a.GetWorkingDirectory(), "");
    EXPECT_EQ(a.GetFunction(), "");
    EXPECT_TRUE(a.GetParameters().isEmpty());
    EXPECT_TRUE(a.GetCertificateFileNames().isEmpty());
    EXPECT_FALSE(a.GetIgnoreFailure());
    EXPECT_FALSE(a.GetDeferredFlag());

    // One string is a list of one; an empty array is none.
    EXPECT_EQ(ToAction(R"j({"id": "a", "fileName": "run", "executionType": "pre-install", "parameters": "-q"})j")
                  .GetParameters(),
              QList<QString>({"-q"}));
    EXPECT_TRUE(ToAction(R"j({"id": "a", "fileName": "run", "executionType": "pre-install", "parameters": []})j")
                    .GetParameters()
                    .isEmpty());
    // The flag is kept whatever the phase; the back end decides what it means.
    EXPECT_TRUE(ToAction(R"j({"id": "a", "fileName": "run", "executionType": "pre-install", "deferred": true})j")
                    .GetDeferredFlag());
}

TEST(JsonObjectToCustomActionTest, ExecutionTypeIsReadInAnyLetterCase)
{
    // Letter case is folded but the words are fixed: PRE-REMOVE gives preRemove, whereas plain
    // install is refused in the table further down.
    const struct {
        const char* text;
        ExecutionType type;
    } cases[] = {
        {"pre-install", ExecutionType::preInstall},
        {"Post-Install", ExecutionType::postInstall},
        {"PRE-REMOVE", ExecutionType::preRemove},
        {"post-Remove", ExecutionType::postRemove},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToAction(QString(R"j({"id": "a", "fileName": "run", "executionType": "%1"})j").arg(c.text))
                      .GetExecutionType(),
                  c.type)
            << c.text;
    }
}

TEST(JsonObjectToCustomActionTest, RefusesBadActions)
{
    // Wrong JSON types and a malformed id give a LogicErrorException; missing keys and unknown
    // phases give a ManifestSchemaException. No value is bent to fit: the text "true" is not a
    // bool, and an array holding one phase is not a string. An array element has no key, so the
    // message about the parameter true names an empty one. A function does not stand in for the
    // file name.
    const ConversionCase cases[] = {
        {R"j({"fileName": "run", "executionType": "pre-install"})j",
         Thrown<ManifestSchemaException>(MissingField("id"))},
        {R"j({"id": "a", "function": "Run", "executionType": "pre-install"})j",
         Thrown<ManifestSchemaException>(MissingField("fileName"))},
        // Never the default post-install for a phase the manifest did not name.
        {R"j({"id": "a", "fileName": "run"})j", Thrown<ManifestSchemaException>(NotFound("executionType"))},
        {R"j({"id": "a", "fileName": "run", "executionType": "install"})j",
         Thrown<ManifestSchemaException>(NotAllowed("executionType"))},
        {R"j({"id": "a", "fileName": "run", "executionType": "pre-install", "executionCondition": {}})j",
         Thrown<ManifestSchemaException>(MissingField("expression"))},
        {R"j({"id": "a b", "fileName": "run", "executionType": "pre-install"})j",
         Thrown<LogicErrorException>("Incorrect id format: a b")},
        // Keys are read in a fixed order: the condition before the file name.
        {R"j({"id": "a", "executionCondition": "true"})j",
         Thrown<LogicErrorException>("JSON value 'executionCondition' is not object")},
        {R"j({"id": "a", "fileName": 1, "executionType": "pre-install"})j",
         Thrown<LogicErrorException>("JSON value 'fileName' is not string")},
        {R"j({"id": "a", "fileName": "run", "deferred": "true", "executionType": "pre-install"})j",
         Thrown<LogicErrorException>("JSON value 'deferred' is not bool")},
        {R"j({"id": "a", "fileName": "run", "executionType": ["pre-install"]})j",
         Thrown<LogicErrorException>("JSON value 'executionType' is not string")},
        {R"j({"id": "a", "fileName": "run", "executionType": "pre-install", "parameters": [true]})j",
         Thrown<LogicErrorException>("JSON value '' is not string")},
    };
    ExpectConversions(&ManifestLoader::JsonObjectToCustomAction, cases);
}

} // namespace
