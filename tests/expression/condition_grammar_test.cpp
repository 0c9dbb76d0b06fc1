/*
 * Tests the check that stands between a condition's text and the script engine.
 * ConditionGrammar::Check returns an empty string for a text it takes, otherwise the place where
 * it stopped and what it would have taken there. The first tests call it directly; the later ones
 * go through Expression::Calculate, which must refuse a text before reading values, evaluate the
 * largest accepted texts on a thread with little stack, and limit the characters its references
 * read. Sizes are built from kMaxNesting and kMaxReadText, so the cases follow these constants
 * when they change.
 */
#include "expression/condition_grammar.h"
#include "expression/expression.h"

#include "metavariables/meta_variables_manager.h"
#include "tests/support/recording_searcher.h"

#include <QThread>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using ConditionExpression = ZolvaInstaller::Expression::Expression;
using Expression::ConditionGrammar;
using MetaVariables::MetaVariablesManager;

namespace {

// Texts as the analysis hands them on: brackets already replaced by spaces.
TEST(ConditionGrammar, AcceptsWhatConditionsNeed)
{
    // Only the form of the text is judged here: nothing is evaluated and no name needs a value, so
    // a comparison that would come out false is as good as a true one.
    for (const char* text : {
             " A  == 'x'",
             "\"x\" ==  A  && !B || C",
             " N  > 2 &&  N  <= 10.5e1 ||  N  === 0x1F",
             "A+B == 1", "A|B", "(A)==(B)", "~A ^ B & C << 1 >> 2 >>> 3",
             " V  * 2 / 3 % 4 - -1 > +1",
             "typeof  A  == 'string' ? 'yes' : A ? 1 : 2",
             " Name .length > 2 &&  Name .toLowerCase().startsWith('ab')",
             " List .split(';').indexOf('b') >= 0 &&  List .split(';').length == 3",
             "' a '.trim().endsWith('a') && 'abc'.substring(1, 2) == 'b' && 'x'.concat('y', 'z') == 'xyz'",
             "Math.max( N , 5) == Math.abs(-5) && Math.PI > 3 && Math.round(Math.random()) < 2",
             "JSON.stringify( N ) == '5'",
             "parseInt( V , 10) > 3 && Number('1') == 1 && isNaN(NaN) && String(true) == 'true'",
             "true && !false && null == null && undefined === undefined && Infinity > 1",
             "__zolva_mv_0 == true",
             "'it\\'s' != \"a \\\"b\\\"\"",
             "(1.5).toFixed(1) == '1.5' && .5 < 1",
         }) {
        EXPECT_EQ(ConditionGrammar::Check(QString(text)), QString()) << text;
    }
}

TEST(ConditionGrammar, RefusesAnythingElseWithThePlaceItStopped)
{
    // Places count from 1, and a text that ends too early is reported one past its last character.
    // In 'x'.repeat the quoted text takes characters 1 to 3 and the dot 4, so the refusal names 5;
    // Math.max(1, 2 has 13 characters, so its missing bracket is reported at 14.
    struct {
        const char* text;
        QString reason;
    } cases[] = {
        {"'x'.repeat(2**30)", "character 5: 'repeat' where conditions allow 'length' or a string method"},
        {" L .split('').sort()", "character 15: 'sort' where conditions allow 'length' or a string method"},
        {"Math.abs = 1", "character 10: '=' where conditions allow an operator or the end of the condition"},
        {"({get x(){while(true){}}})", "character 2: '{' where conditions allow a name, a number, a text or '('"},
        {"Promise.resolve(1)", "character 9: 'resolve' where conditions allow 'length' or a string method"},
        {"'a'.constructor.constructor('while(1){}')()",
         "character 5: 'constructor' where conditions allow 'length' or a string method"},
        {"eval('1')", "character 1: 'eval' where conditions allow a name (not the keyword)"},
        {"function () {}", "character 1: 'function' where conditions allow a name (not the keyword)"},
        {"new Error('boom')", "character 1: 'new' where conditions allow a name (not the keyword)"},
        {"this", "character 1: 'this' where conditions allow a name (not the keyword)"},
        {"Object.prototype", "character 8: 'prototype' where conditions allow 'length' or a string method"},
        {"JSON.parse('[1]')", "character 6: 'parse' where conditions allow 'stringify'"},
        {"Math.constructor", "character 6: 'constructor' where conditions allow a member of Math"},
        {"setTimeout(1)", "character 11: '(' where conditions allow an operator (only some functions may be called)"},
        {"(A)(B)", "character 4: '(' where conditions allow an operator or the end of the condition"},
        {"A, B", "character 2: ',' where conditions allow an operator or the end of the condition"},
        {"A; B", "character 2: ';' where conditions allow an operator or the end of the condition"},
        {"A B", "character 3: 'B' where conditions allow an operator or the end of the condition"},
        {"A = 1", "character 3: '=' where conditions allow an operator or the end of the condition"},
        {"`x${A}`", "character 1: '`' where conditions allow a name, a number, a text or '('"},
        {"/a+/.test(A)", "character 1: '/' where conditions allow a name, a number, a text or '('"},
        {"'open", "character 1: an unfinished text where conditions allow a name, a number, a text or '('"},
        {"1a", "character 1: a malformed number where conditions allow a name, a number, a text or '('"},
        {" A  ==", "character 7: the end of the condition where conditions allow a name, a number, a text or '('"},
        {"", "character 1: the end of the condition where conditions allow a name, a number, a text or '('"},
        {"A ? B", "character 6: the end of the condition where conditions allow ':'"},
        {"Math.max(1, 2", "character 14: the end of the condition where conditions allow ')'"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(ConditionGrammar::Check(QString(test.text)), test.reason) << test.text;
    }
}

TEST(ConditionGrammar, NestingIsBounded)
{
    const int limit = ConditionGrammar::kMaxNesting;
    // Each builder makes one kind of depth: brackets, operators in a row, or chained calls.
    // chain(2) gives A || A || A, so its argument counts operators, not names.
    const auto parentheses = [](int depth) { return QString(depth, u'(') + "A" + QString(depth, u')'); };
    const auto chain = [](int operators) { return QString("A || ").repeated(operators) + "A"; };
    const auto members = [](int count) { return "A" + QString(".trim()").repeated(count); };
    // limit - 1 is the most of each kind that passes. The kinds add up: brackets around limit - 2
    // operators make limit - 1 and pass, around limit - 1 operators they make limit and fail. The
    // last two cases show that the check itself copes with texts far beyond the limit.
    struct {
        QString text;
        bool accepted;
    } cases[] = {
        {parentheses(limit - 1), true},  {parentheses(limit), false},
        {QString(limit - 1, u'!') + "A", true}, {QString(limit, u'!') + "A", false},
        {chain(limit - 1), true},        {chain(limit), false},
        {members(limit - 1), true},      {members(limit), false},
        {"(" + chain(limit - 2) + ")", true}, {"(" + chain(limit - 1) + ")", false},
        {QString(100000, u'('), false},  {chain(10000), false},
    };
    for (const auto& test : cases) {
        const QString reason = ConditionGrammar::Check(test.text);
        EXPECT_EQ(reason.isEmpty(), test.accepted) << test.text.left(40).toStdString();
        if (!test.accepted) {
            // Every kind of depth must give the same reason; only the ending is compared, since
            // the place differs between cases.
            EXPECT_TRUE(reason.endsWith(QString("where conditions allow at most %1 levels of nesting").arg(limit)))
                << reason.toStdString();
        }
    }
}

// A refused condition fails at once, before any value is read, and says why.
TEST(ConditionGrammar, ConditionsOutsideTheGrammarAreNotEvaluated)
{
    MetaVariablesManager manager;
    auto searcher = std::make_shared<Testing::RecordingSearcher>(&manager, QList<QString>{"L"},
                                                                 Testing::Always({{"L", QString("b;a")}}));
    manager.AddSearcher(searcher);
    ConditionExpression expression(manager);
    // An accepted condition comes first to show that the searcher is reached at all: "b;a" splits
    // into 2 parts and the count goes to 1, the number the refused conditions must leave
    // unchanged.
    ASSERT_TRUE(expression.Calculate("[L].split(';').length == 2"));
    EXPECT_TRUE(expression.Result());
    EXPECT_EQ(searcher->Runs(), 1);
    // Overwrites the found value with an invalid one, so the unchanged count below cannot be put
    // down to L still holding "b;a".
    manager.SetVariable("L", QVariant(), searcher);

    for (const char* condition : {"[L].split('').sort().length > 0", "'x'.repeat(3).length == 3",
                                  "Math.abs = function () { return 1; }", "[L].constructor.name == 'String'"}) {
        SCOPED_TRACE(condition);
        EXPECT_FALSE(expression.Calculate(condition));
        EXPECT_FALSE(expression.Result());
        // This prefix marks a refusal by the grammar; an error raised by the engine begins with
        // <ExpressionQJS> instead.
        EXPECT_TRUE(expression.GetErrorMessage().startsWith("<Expression>: error :refused at character "))
            << expression.GetErrorMessage().toStdString();
    }
    EXPECT_EQ(searcher->Runs(), 1) << "no value is read for a refused condition";
}

// The deepest conditions the grammar takes evaluate on a thread with a
// small stack (as worker threads may have); deeper ones are refused before
// the engine's parser could crash on them.
TEST(ConditionGrammar, TheLargestAcceptedConditionsEvaluateOnASmallStack)
{
    const int limit = ConditionGrammar::kMaxNesting;
    // Unlike the builder in the nesting test, length counts names: chain(3, " || ") gives [A0] ||
    // [A1] || [A2], with two operators.
    const auto chain = [](int length, const char* separator) {
        QStringList names;
        for (int at = 0; at < length; ++at) {
            names << QString("[A%1]").arg(at);
        }
        return names.join(separator);
    };
    // Only A0 has a value, 0; the other names are unset and read as empty text. Each case must
    // come out false: the sum is "0", which is not 'x', and the row of ! needs an even count, as
    // !!0 is false but !0 is true.
    const struct {
        QString condition;
        bool calculated;
    } cases[] = {
        {QString(limit - 1, u'(') + "[A0]" + QString(limit - 1, u')'), true},
        {QString(limit - 2, u'!') + "[A0]", true},
        {QString("[A0] ? ").repeated(limit / 2 - 1) + "1" + QString(" : 0").repeated(limit / 2 - 1), true},
        {chain(limit - 1, " || "), true},
        {chain(limit - 1, " + ") + " == 'x'", true},
        {"(" + chain(limit / 2, " || ") + ") || (" + chain(limit / 2 - 2, " && ") + ")", true},
        {chain(1000, " || "), false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.condition.left(40).toStdString());
        // result starts as true, the opposite of what is expected, so a thread that never ran its
        // body cannot pass.
        bool calculated = false;
        bool result = true;
        QString reason;
        // The manager and the expression live on the new thread, and the outcome comes back
        // through variables captured by reference, which may be read only after wait().
        std::unique_ptr<QThread> thread(QThread::create([&] {
            MetaVariablesManager manager;
            manager.SetVariable("A0", 0);
            ConditionExpression expression(manager);
            calculated = expression.Calculate(test.condition);
            result = expression.Result();
            reason = expression.GetErrorMessage();
        }));
        // The stack size takes effect only if set before start().
        thread->setStackSize(512 * 1024);
        thread->start();
        thread->wait();
        EXPECT_EQ(calculated, test.calculated) << reason.toStdString();
        EXPECT_FALSE(result);
    }
}

} // namespace

namespace {

// Long values read many times would let the engine build texts of many
// times their size: past the limit the condition is not evaluated. The
// references' lengths are added, not their texts: joining 64 texts of 1 MiB
// copies gigabytes and, on a loaded machine, ran into the evaluation's time
// limit, which is not what this test is about.
TEST(ConditionGrammar, ConditionsThatReadTooMuchTextAreNotEvaluated)
{
    // One stored value is enough, as the limit counts each reference: with 1 MiB behind X, three
    // references read 3 MiB.
    MetaVariablesManager manager;
    const qint64 size = 1024 * 1024;
    manager.SetVariable("X", QString(size, u'x'));
    ConditionExpression expression(manager);
    ASSERT_TRUE(expression.Calculate("[X].length == " + QString::number(size)));
    EXPECT_TRUE(expression.Result());

    // How many whole values of 1 MiB fit the limit. Large values keep the sum short, since it must
    // also stay within the nesting limit for the read limit to be what refuses it.
    const int allowed = int(ConditionExpression::kMaxReadText / size);
    // sum(3) gives [X].length + [X].length + [X].length > 0: the last reference carries the
    // comparison, hence references - 1 repeats.
    const auto sum = [](int references) {
        return QString("[X].length + ").repeated(references - 1) + "[X].length > 0";
    };
    ASSERT_TRUE(expression.Calculate(sum(allowed)));
    EXPECT_TRUE(expression.Result());
    EXPECT_FALSE(expression.Calculate(sum(allowed + 1)));
    EXPECT_FALSE(expression.Result());
    // The first number is the total the condition would have read, size * (allowed + 1), not the
    // length of one value.
    EXPECT_EQ(expression.GetErrorMessage(), QString("<Expression>: error :its references read %1 characters of values, "
                                                    "more than the %2 a condition may read")
                                                .arg(size * (allowed + 1))
                                                .arg(ConditionExpression::kMaxReadText));
}

} // namespace
