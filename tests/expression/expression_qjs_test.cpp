/*
 * Drives the wrapper around the script engine directly, without the grammar check or a variables
 * manager: a script and its variables go in through Initialize or the setters, Compile evaluates
 * them, and Value or GetErrorMessage gives the outcome. Several tests run handlers in a row on one
 * new thread, because what one evaluation leaves behind could show in the next on the same thread.
 */
#include "expression/expression_qjs.h"

#include <QThread>

#include <gtest/gtest.h>

#include <limits>

using namespace ZolvaInstaller;
using Expression::ExpressionQJS;

namespace {

// Evaluates on a fresh thread, so the engine starts clean.
template <class Body> void OnNewThread(const Body& body)
{
    // QThread::create returns a thread that is not started and belongs to the caller. wait() must
    // come before the pointer goes out of scope, as a running QThread must not be deleted. A
    // failed ASSERT inside body leaves only body.
    std::unique_ptr<QThread> thread(QThread::create(body));
    thread->start();
    thread->wait();
}

TEST(ExpressionQJS, EmptyExpressionFailsWithoutReason)
{
    ExpressionQJS handler;
    EXPECT_FALSE(handler.Compile());
    EXPECT_TRUE(handler.GetErrorMessage().isEmpty());
    EXPECT_FALSE(handler.Value().isValid());
}

TEST(ExpressionQJS, VariablesAreBoundByType)
{
    // 4000000000 lies above the signed 32-bit range and 1 << 40 above the unsigned one, so a
    // narrowing conversion would change the text. The last three types read as undefined; typeof
    // stands alone there because it gives an answer even for a name that is not bound.
    struct {
        const char* title;
        QVariant value;
        QString script; // evaluated with the value bound as v
        QVariant expected;
    } cases[] = {
        {"bool", true, "typeof v + ':' + v", "boolean:true"},
        {"int", -7, "typeof v + ':' + v", "number:-7"},
        {"unsigned", 4000000000u, "typeof v + ':' + v", "number:4000000000"},
        {"int64", qint64(1) << 40, "typeof v + ':' + v", "number:1099511627776"},
        {"uint64", quint64(12345678901ull), "typeof v + ':' + v", "number:12345678901"},
        {"double", 0.5, "typeof v + ':' + v", "number:0.5"},
        {"string", QString("a'b"), "typeof v + ':' + v", "string:a'b"},
        {"empty string", QString(""), "typeof v + ':' + v", "string:"},
        {"list", QStringList{"a"}, "typeof v", "undefined"},
        {"byte array", QByteArray("x"), "typeof v", "undefined"},
        {"null variant", QVariant(), "typeof v", "undefined"},
    };
    for (const auto& test : cases) {
        ExpressionQJS handler;
        handler.Initialize(test.script, {{"v", test.value}});
        ASSERT_TRUE(handler.Compile()) << test.title << ": " << handler.GetErrorMessage().toStdString();
        EXPECT_EQ(handler.Value(), test.expected) << test.title;
    }
}

TEST(ExpressionQJS, NamesBoundEarlierOnTheThreadAreGone)
{
    OnNewThread([] {
        ExpressionQJS first;
        // The comma expression assigns a name never declared and then yields the bound one, so
        // both ways a name could stay behind are tried. first is still alive while second runs.
        first.Initialize("(leftover = 1, earlier)", {{"earlier", true}});
        ASSERT_TRUE(first.Compile());

        ExpressionQJS second;
        for (const char* script : {"earlier", "leftover"}) {
            second.Initialize(script, {{"other", 1}});
            EXPECT_FALSE(second.Compile()) << script;
            EXPECT_EQ(second.GetErrorMessage(),
                      QString("<ExpressionQJS>: error :ReferenceError: %1 is not defined").arg(script));
            EXPECT_FALSE(second.Value().isValid());
        }
        // The same handler again, now with the name.
        second.SetVariable("earlier", false);
        // Only the text changes here: the value set just before must be kept, and the failed
        // Compile must not hinder the next.
        second.SetExpression("earlier");
        ASSERT_TRUE(second.Compile());
        EXPECT_EQ(second.Value(), QVariant(false));
    });
}

TEST(ExpressionQJS, BuiltInsAreNeverBoundOrRemoved)
{
    OnNewThread([] {
        ExpressionQJS handler;
        // 2 + 3 + 4 gives 9 only if the engine's own objects are used: with Math bound to false,
        // Math.abs would throw.
        handler.Initialize("Math.abs(-2) + Number('3') + JSON.parse('4')",
                           {{"Math", false}, {"Number", 1}, {"JSON", QString("x")}, {"undefined", 1}});
        ASSERT_TRUE(handler.Compile()) << handler.GetErrorMessage().toStdString();
        EXPECT_EQ(handler.Value().toInt(), 9);

        // Nor can a script replace them or leave a global behind.
        ExpressionQJS script;
        // The assignments must have no lasting effect, yet not fail the script, whose value is the
        // closing 0.
        script.Initialize("Math = 5; JSON = null; undefined = 1; created = 2; 0", {});
        ASSERT_TRUE(script.Compile()) << script.GetErrorMessage().toStdString();

        ExpressionQJS later;
        later.Initialize("Math.abs(-1) == 1 && typeof JSON.stringify == 'function' && undefined === void 0 && "
                         "typeof created == 'undefined'",
                         {});
        ASSERT_TRUE(later.Compile()) << later.GetErrorMessage().toStdString();
        EXPECT_EQ(later.Value(), QVariant(true));
        EXPECT_FALSE(ExpressionQJS::IsBindableName("Math"));
        EXPECT_FALSE(ExpressionQJS::IsBindableName("while"));
        EXPECT_FALSE(ExpressionQJS::IsBindableName("a.b"));
        EXPECT_TRUE(ExpressionQJS::IsBindableName("HostArchitecture"));
    });
}

TEST(ExpressionQJS, ScriptCannotChangeTheNamesOfLaterEvaluations)
{
    OnNewThread([] {
        // The scope object is within reach of the text; it keeps its names.
        ExpressionQJS first;
        // What is done to v counts within this script only: it reads 5 here, while the next
        // handler finds the 2 it binds itself.
        first.Initialize("__zolva_scope.Math = null; __zolva_scope.extra = 1; delete v; v = 5; v", {{"v", 1}});
        ASSERT_TRUE(first.Compile()) << first.GetErrorMessage().toStdString();
        EXPECT_EQ(first.Value().toInt(), 5);

        ExpressionQJS second;
        second.Initialize("v == 2 && Math.abs(-1) == 1 && typeof extra == 'undefined'", {{"v", 2}});
        ASSERT_TRUE(second.Compile()) << second.GetErrorMessage().toStdString();
        EXPECT_EQ(second.Value(), QVariant(true));
    });
}

TEST(ExpressionQJS, ThrownValuesAreFailures)
{
    // A thrown number appears as its text and an Error as name and message; a text that cannot be
    // parsed is reported the same way, in the engine's own wording.
    struct {
        const char* script;
        QString message;
    } cases[] = {
        {"throw 5", "<ExpressionQJS>: error :5"},
        {"throw new TypeError('bad')", "<ExpressionQJS>: error :TypeError: bad"},
        {"(", "<ExpressionQJS>: error :SyntaxError: Expected token `)'"},
    };
    for (const auto& test : cases) {
        ExpressionQJS handler;
        handler.Initialize(test.script, {});
        EXPECT_FALSE(handler.Compile()) << test.script;
        EXPECT_EQ(handler.GetErrorMessage(), test.message) << test.script;
        EXPECT_FALSE(handler.Value().isValid()) << test.script;
    }
}

TEST(ExpressionQJS, ResultKeepsItsType)
{
    ExpressionQJS handler;
    handler.Initialize("'a' + v", {{"v", QString("b")}});
    ASSERT_TRUE(handler.Compile());
    EXPECT_EQ(handler.Value().typeId(), QMetaType::QString);
    EXPECT_EQ(handler.Value(), QVariant(QString("ab")));
    // The variables remain readable after the evaluation; an unknown name gives an invalid
    // QVariant, not an error.
    EXPECT_TRUE(handler.IsVariableSet("v"));
    EXPECT_FALSE(handler.IsVariableSet("w"));
    EXPECT_EQ(handler.GetVariables(), (QHash<QString, QVariant>{{"v", QString("b")}}));
    EXPECT_FALSE(handler.GetVariable("w").isValid());
}

} // namespace
