#include "expression/expression.h"
#include "expression/expression_qjs.h"

#include "metavariables/meta_variables_manager.h"
#include "tests/support/log_lines_test.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using ConditionExpression = ZolvaInstaller::Expression::Expression;
using Expression::ExpressionQJS;
using MetaVariables::MetaVariablesManager;

namespace {

class Watchdog : public Testing::LogLinesTest {};

TEST_F(Watchdog, EndlessScriptFailsInTimeAndTheEngineWorksAfterwards)
{
    MetaVariablesManager manager;
    manager.SetVariable("A", QString("x"));
    ConditionExpression expression(manager);

    ASSERT_TRUE(expression.Calculate("Math.max(1,2)>1"));
    EXPECT_TRUE(expression.Result());

    // Conditions refuse loops before they run; the handler below them runs
    // any script on the same engine and is stopped at the limit.
    ExpressionQJS endless;
    endless.Initialize("while(true){}", {});
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(endless.Compile());
    // Never stopped before its limit. (A watchdog that never stops it leaves
    // the test hanging until the test runner's own limit fails it; an upper
    // bound on the wall clock would only fail by chance on a loaded machine.)
    EXPECT_GE(timer.elapsed(), ExpressionQJS::kTimeLimit.count() - 50);
    EXPECT_FALSE(endless.Value().isValid());
    EXPECT_EQ(endless.GetErrorMessage(), QString("<ExpressionQJS>: error :evaluation stopped after %1 ms")
                                             .arg(ExpressionQJS::kTimeLimit.count()));

    const qsizetype mark = Mark();
    EXPECT_FALSE(expression.Calculate("while(true){}"));
    EXPECT_FALSE(expression.Result());
    EXPECT_EQ(LevelSince(mark, "ERROR"),
              (QStringList{"<Expression> Compilation of expression \" while(true){} \" failed. Reason: "
                           "<Expression>: error :refused at character 1: 'while' where conditions allow a name (not "
                           "the keyword)"}));

    for (const char* condition : {"Math.abs(-1)==1", "[A] == 'x'"}) {
        ASSERT_TRUE(expression.Calculate(condition)) << condition;
        EXPECT_TRUE(expression.Result()) << condition;
    }
}

TEST(WatchdogThreads, EachThreadIsWatchedOnItsOwn)
{
    // An endless script on one thread does not stop evaluations on another.
    std::atomic<bool> endlessFailed{false};
    std::unique_ptr<QThread> endless(QThread::create([&] {
        ExpressionQJS handler;
        handler.Initialize("for(;;){}", {});
        endlessFailed = !handler.Compile();
    }));
    endless->start();
    int evaluated = 0;
    ExpressionQJS quick;
    quick.Initialize("n * 2", {{"n", 21}});
    while (!endless->isFinished()) {
        ASSERT_TRUE(quick.Compile());
        ASSERT_EQ(quick.Value().toInt(), 42);
        ++evaluated;
        QThread::msleep(10);
    }
    endless->wait();
    EXPECT_TRUE(endlessFailed);
    EXPECT_GT(evaluated, 10);
}

} // namespace
