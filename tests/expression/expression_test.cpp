/*
 * Takes conditions through the whole evaluation: Calculate finds the names in the text, has the
 * grammar checked, reads the values from the manager, which may run searchers, and hands all to
 * the script engine; Result then gives the outcome as a boolean. Calculate's return value only
 * tells whether the condition could be evaluated, so a condition that is false still returns true
 * there. The table covers values and failures, the log tests pin exact lines, and the remaining
 * tests cover name scanning, reuse of one expression and exceptions from searchers.
 */
#include "expression/expression.h"

#include "core/core_exception.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/support/log_lines_test.h"
#include "tests/support/recording_searcher.h"

#include <gtest/gtest.h>

#include <limits>
#include <new>

using namespace ZolvaInstaller;
using ConditionExpression = ZolvaInstaller::Expression::Expression;
using MetaVariables::MetaVariablesManager;

namespace {

// One row of the table. A row with evaluated false has result false as well, since a failed
// evaluation must not count as a condition that holds.
struct ConditionCase {
    const char* title;
    QString condition;
    QList<QPair<QString, QVariant>> variables;
    bool evaluated; // what Calculate returns
    bool result;    // what Result returns then
    // A failure: refused by the grammar check (else the engine's error).
    bool refused = false;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ConditionCase; a failure then shows the title instead of raw bytes.
void PrintTo(const ConditionCase& test, std::ostream* out)
{
    *out << test.title;
}

// Some rows rest on details. A result text "false" counts as false, though a script would take any
// non-empty text as true. A+B with false and true adds up to 1. A variable called Math is ignored
// as a bare name, while [Math] reads it, even beside Math.abs. A.x() is refused by the grammar
// because x is no string method; A.trim() passes it, but the bare A is the boolean true, which has
// no trim, so the engine reports the failure.
const ConditionCase kConditions[] = {
    // Bracketed names carry their own type.
    {"TextEqual", "[A] == 'x'", {{"A", "x"}}, true, true},
    {"TextDiffers", "[A] == 'x'", {{"A", "y"}}, true, false},
    {"DoubleQuotes", "\"x\" == [A]", {{"A", "x"}}, true, true},
    {"UnsetBracketedIsEmptyText", "[A] == ''", {}, true, true},
    {"NumberComparesNumerically", "[N] > 2", {{"N", 10}}, true, true},
    {"NumberBelow", "[N] > 2", {{"N", 1}}, true, false},
    {"SixtyFourBitNumber", "[N] == 5000000000", {{"N", qint64(5000000000)}}, true, true},
    {"UnsignedNumber", "[N] + 1 == 8", {{"N", 7u}}, true, true},
    {"FloatingPoint", "[V] > 1.25 && [V] < 1.75", {{"V", 1.5}}, true, true},
    {"BooleanValue", "[B] === true", {{"B", true}}, true, true},
    {"ListIsUndefined", "[L] === undefined", {{"L", QStringList{"a"}}}, true, true},
    {"TextResultIsTrueWhenNotEmpty", "[A]", {{"A", "text"}}, true, true},
    {"TextResultFalse", "[A]", {{"A", "false"}}, true, false},
    // Bare names are booleans.
    {"BareTextFalse", "A", {{"A", "false"}}, true, false},
    {"BareTextZero", "A", {{"A", "0"}}, true, false},
    {"BareText", "A", {{"A", "yes"}}, true, true},
    {"BareUnsetIsFalse", "A", {}, true, false},
    {"NotUnset", "!A", {}, true, true},
    {"BareNumber", "A && B", {{"A", 3}, {"B", 1}}, true, true},
    {"OrWithSpaces", "A || B", {{"A", false}, {"B", true}}, true, true},
    {"AndWithoutSpaces", "A&&B", {{"A", true}, {"B", false}}, true, false},
    // Every name of A+B and A|B is bound.
    {"PlusBindsBoth", "A+B == 1", {{"A", false}, {"B", true}}, true, true},
    {"BarBindsBoth", "A|B", {{"A", false}, {"B", true}}, true, true},
    {"BarBothFalse", "A|B", {{"A", false}, {"B", false}}, true, false},
    {"ParenthesesAroundNames", "(A)==(B)", {{"A", "1"}, {"B", "0"}}, true, false},
    // Names with dots and hyphens, as component ids have them.
    {"DottedName", "[com.zolva.tool_IsInstalled] == true", {{"com.zolva.tool_IsInstalled", true}}, true, true},
    {"HyphenatedName",
     "[tool-core_IsSelected] && [A] == 'x'",
     {{"tool-core_IsSelected", true}, {"A", "x"}},
     true,
     true},
    {"BracedName", "[{1A2B}.v-2] == 'ok'", {{"{1A2B}.v-2", "ok"}}, true, true},
    {"UnsetDottedName", "[com.zolva.tool_IsInstalled] == ''", {}, true, true},
    {"SameDottedNameTwice", "[a.b] + [a.b] == 'xx'", {{"a.b", "x"}}, true, true},
    // The engine's own names keep their meaning.
    {"MathBuiltIn", "Math.max(1,2) > 1", {{"Math", "shadow"}}, true, true},
    {"BracketedBuiltInName", "[Math] == 'm' && Math.abs(-1) == 1", {{"Math", "m"}}, true, true},
    {"TypeofKeyword", "typeof [A] == 'string'", {{"A", "x"}, {"typeof", "no"}}, true, true},
    {"Literals", "true && !false && null == null", {}, true, true},
    {"JsonBuiltIn", "JSON.stringify([N]) == '5'", {{"N", 5}}, true, true},
    // Quotes.
    {"WordInsideQuotes", "'a b c' == 'a b c'", {{"b", true}}, true, true},
    // Failures.
    {"TwoNamesInARow", "A B", {{"A", true}, {"B", true}}, false, false, true},
    {"Unfinished", "[A] ==", {{"A", "x"}}, false, false, true},
    {"UnknownMethod", "A.x()", {{"A", true}}, false, false, true},
    {"TypeErrorOnBoolean", "A.trim()", {{"A", true}}, false, false},
    {"FunctionExpression", "(function() { throw 'boom' })()", {}, false, false, true},
    {"NewObject", "new Error('boom')", {}, false, false, true},
    {"Empty", "", {}, false, false},
};

class Conditions : public Testing::LogLinesTest, public ::testing::WithParamInterface<ConditionCase> {};

TEST_P(Conditions, EvaluateAsExpected)
{
    const ConditionCase& test = GetParam();
    MetaVariablesManager manager;
    for (const auto& [name, value] : test.variables) {
        manager.SetVariable(name, value);
    }
    ConditionExpression expression(manager);
    // Taken after the variables are set, so that only lines of the evaluation count.
    const qsizetype mark = Mark();
    EXPECT_EQ(expression.Calculate(test.condition), test.evaluated);
    EXPECT_EQ(expression.Result(), test.result);
    const QStringList errors = LevelSince(mark, "ERROR");
    // An empty condition returns false but writes no error line: there was nothing to compile.
    if (test.evaluated || test.condition.isEmpty()) {
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    } else {
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.first().startsWith("<Expression> Compilation of expression \" "))
            << errors.first().toStdString();
        // The prefix tells who rejected the text: the grammar check, or the engine.
        const QString reason = test.refused ? "<Expression>: error :refused at character " : "<ExpressionQJS>: error :";
        EXPECT_TRUE(errors.first().contains("\" failed. Reason: " + reason)) << errors.first().toStdString();
    }
}

// Titles become parts of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, Conditions, ::testing::ValuesIn(kConditions),
                         [](const auto& info) { return std::string(info.param.title); });

class ExpressionLog : public Testing::LogLinesTest {};

TEST_F(ExpressionLog, LinesOfAnEvaluationWithUnsetNames)
{
    MetaVariablesManager manager;
    manager.SetVariable("A", QString("x"));
    ConditionExpression expression(manager);
    const qsizetype mark = Mark();
    // One name of each sort: A is set, Missing is bare and unset, Empty is bracketed and unset.
    // The unset ones give !false and '' == '', so the whole is true.
    ASSERT_TRUE(expression.Calculate("[A] == 'x' && !Missing && [Empty] == ''"));
    EXPECT_TRUE(expression.Result());
    const QStringList infos = LevelSince(mark, "MESSAGE").filter("<Expression>");
    // The second line shows the text after the brackets became spaces; [A] and its replacement
    // have the same length, so characters keep their places.
    EXPECT_EQ(infos,
              (QStringList{"<Expression> Calculation of expression \" [A] == 'x' && !Missing && [Empty] == '' \"",
                           "<Expression> Compilation of expression \"  A  == 'x' && !Missing &&  Empty  == '' \"",
                           "<Expression> Result of compilation is \" true \""}));
    EXPECT_EQ(
        LevelSince(mark, "WARNING"),
        (QStringList{"<Expression> setVariablestoHandler: variable Missing is not set, 'false' value will be used",
                     "<Expression> setVariablestoHandler: variable Empty is not set, empty string will be used"}));
    EXPECT_EQ(expression.GetValueVariables(), (QStringList{"A", "Empty"}));
    EXPECT_EQ(expression.GetBooleanVariables(), (QStringList{"Missing"}));
}

TEST_F(ExpressionLog, FailureNamesTheEnginesReason)
{
    MetaVariablesManager manager;
    ConditionExpression expression(manager);
    const qsizetype mark = Mark();
    // A is unset and bare, so it is bound as false. trim is a method the grammar allows, and the
    // call fails only in the engine, as a boolean has none.
    EXPECT_FALSE(expression.Calculate("A.trim()"));
    const QString reason = expression.GetErrorMessage();
    EXPECT_TRUE(reason.startsWith("<ExpressionQJS>: error :TypeError: ")) << reason.toStdString();
    EXPECT_EQ(LevelSince(mark, "ERROR"),
              (QStringList{"<Expression> Compilation of expression \" A.trim() \" failed. Reason: " + reason}));
    EXPECT_FALSE(expression.Result());
}

TEST_F(ExpressionLog, WithoutHandlerEveryAccessWarns)
{
    MetaVariablesManager manager;
    ConditionExpression expression(manager);
    const qsizetype mark = Mark();
    // An empty text on a new expression leaves it without a handler. Each accessor then logs a
    // warning and gives a default: false, an invalid QVariant or an empty message; SetVariable
    // stores nothing. The expected lines follow the order of the calls.
    EXPECT_FALSE(expression.Calculate(""));
    EXPECT_FALSE(expression.Result());
    expression.SetVariable("A", true);
    EXPECT_FALSE(expression.GetVariable("A").isValid());
    EXPECT_TRUE(expression.GetErrorMessage().isEmpty());
    EXPECT_EQ(LevelSince(mark, "WARNING"),
              (QStringList{"<Expression> resolveVariables: expression is empty string, finished processing",
                           "<Expression> Result: cannot get result value (internal expression handler invalidated), "
                           "default 'false' is returned",
                           "<Expression> SetVariable: cannot set variable (internal expression handler invalidated)",
                           "<Expression> GetVariable: cannot get variable value (internal expression handler "
                           "invalidated)",
                           "<Expression> GetErrorMessage: cannot get error message (internal expression handler "
                           "invalidated)"}));
}

TEST(Expression, EmptyTextEvaluatesTheLastConditionWithFreshValues)
{
    MetaVariablesManager manager;
    manager.SetVariable("A", QString("x"));
    manager.SetVariable("N", 1);
    ConditionExpression expression(manager);
    ASSERT_TRUE(expression.Calculate("[A] == 'x' && N"));
    EXPECT_TRUE(expression.Result());
    manager.SetVariable("A", QString("y"));
    // Empty text means the last condition again: [A] == 'x' && N is evaluated with A now "y", so
    // the call succeeds and the result is false. On an expression that has had no text the same
    // call fails.
    ASSERT_TRUE(expression.Calculate(""));
    EXPECT_FALSE(expression.Result());
    ASSERT_TRUE(expression.Calculate("[A] == 'y'"));
    EXPECT_TRUE(expression.Result());
    EXPECT_EQ(expression.GetVariable("A"), QVariant(QString("y")));
    // N belonged to the earlier condition only, so a new text must drop it.
    EXPECT_FALSE(expression.GetVariable("N").isValid());
}

TEST(Expression, PreProcessingFindsTheNames)
{
    MetaVariablesManager manager;
    ConditionExpression expression(manager);
    // Names are gathered without evaluating, so unset ones do not matter. The scan takes words,
    // not members: length and PI are listed as bare names although they follow a dot, while x.y in
    // brackets stays one name, the quoted q is skipped and the built-in Math is left out.
    ASSERT_TRUE(expression.PreProcessing("[A] && B+C || 'q' == D.length || [x.y] || Math.PI"));
    EXPECT_EQ(expression.GetValueVariables(), (QStringList{"A", "x.y"}));
    EXPECT_EQ(expression.GetBooleanVariables(), (QStringList{"B", "C", "D", "length", "PI"}));
    EXPECT_FALSE(expression.PreProcessing(""));
}

TEST(Expression, SearchersRunWhileBindingAndTheirErrorsPassThrough)
{
    MetaVariablesManager manager;
    auto searcher = std::make_shared<Testing::RecordingSearcher>(&manager, QList<QString>{"Found", "Broken"},
                                                                 [](const QString& name) -> QHash<QString, QVariant> {
                                                                     if (name == "Broken") {
                                                                         throw Core::CoreException("searcher failed");
                                                                     }
                                                                     return {{"Found", QString("yes")}};
                                                                 });
    manager.AddSearcher(searcher);
    ConditionExpression expression(manager);
    ASSERT_TRUE(expression.Calculate("[Found] == 'yes' && Found"));
    EXPECT_TRUE(expression.Result());
    EXPECT_EQ(searcher->Runs(), 1);
    // A searcher's CoreException is not turned into a false return as engine errors are: whoever
    // calls Calculate must expect it.
    EXPECT_THROW(expression.Calculate("Broken"), Core::CoreException);
}

} // namespace

namespace {

// Running out of memory fails the evaluation; the expression works again
// with the next text.
TEST(Expression, RunningOutOfMemoryIsAFailedEvaluation)
{
    MetaVariablesManager manager;
    bool fail = true;
    manager.AddSearcher(std::make_shared<Testing::RecordingSearcher>(
        &manager, QList<QString>{"Big"}, [&](const QString&) -> QHash<QString, QVariant> {
            if (fail) {
                throw std::bad_alloc();
            }
            return {{"Big", QString("b")}};
        }));
    ConditionExpression expression(manager);
    // Starts as true so that the false checked below must come from Calculate.
    bool calculated = true;
    // Unlike the CoreException in the test above, std::bad_alloc does not leave Calculate; it
    // becomes a failed evaluation.
    EXPECT_NO_THROW(calculated = expression.Calculate("[Big] == 'b'"));
    EXPECT_FALSE(calculated);
    EXPECT_FALSE(expression.Result());
    fail = false;
    // The same text must work once the searcher succeeds: the failure may leave neither an
    // unusable expression nor a remembered value for Big.
    ASSERT_TRUE(expression.Calculate("[Big] == 'b'"));
    EXPECT_TRUE(expression.Result());
}

} // namespace
