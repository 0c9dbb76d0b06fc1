/*
 * Checks that conditions evaluated on several threads at once give the results of one thread, and
 * that a script engine ends with its thread or, on the main thread, with the application object.
 * Variable values depend only on the round number, so runs are repeatable and their results can be
 * worked out in C++ as well. The single-threaded run is checked against those first, then serves
 * as the reference for the parallel runs.
 */
#include "expression/expression.h"
#include "expression/thread_script_engine_p.h"

#include "metavariables/meta_variables_manager.h"

#include <QJSEngine>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace threads_test {

using namespace ZolvaInstaller;
using ConditionExpression = ZolvaInstaller::Expression::Expression;
using MetaVariables::MetaVariablesManager;

namespace {

constexpr int kConditionsPerThread = 10000;

// The position matters: Expected has one case per entry, in this order, so a condition added or
// moved here needs the same change there.
const QString kConditions[] = {
    "[Arch] == 'x64' && Enabled",
    "[Count] > 3 || !Enabled",
    "[com.zolva.tool_IsInstalled] && [Name].length > 2",
    "A+B == 1",
    "Math.max([Count], 5) == [Count]",
};

// Gives 0 to 10 for a non-negative i and seed; i = 3 with seed 0 gives 21 % 11 = 10. As 5, 7 and
// 11 share no factor, every condition meets every value within 55 rounds.
int Value(int i, int seed)
{
    return (i * 7 + seed) % 11;
}

// What each condition gives, worked out here.
char Expected(int i, int seed)
{
    const int n = Value(i, seed);
    const bool enabled = n % 3 != 0;
    bool result = false;
    switch (i % std::size(kConditions)) {
    case 0:
        result = n % 2 && enabled;
        break;
    case 1:
        result = n > 3 || !enabled;
        break;
    case 2:
        result = n > 4 && n > 2;
        break;
    case 3:
        // Script booleans add as numbers. For n = 5, A is false and B true, so the sum is 1; for n
        // = 3 both are false and the sum is 0.
        result = int(n % 2 == 0) + int(n % 4 == 1) == 1;
        break;
    case 4:
        result = std::max(n, 5) == n;
        break;
    }
    return result ? '1' : '0';
}

// The results of a run of conditions over changing values, as one text.
QByteArray EvaluateMany(int seed)
{
    MetaVariablesManager manager;
    ConditionExpression expression(manager);
    QByteArray results;
    results.reserve(kConditionsPerThread);
    for (int i = 0; i < kConditionsPerThread; ++i) {
        const int n = Value(i, seed);
        // Every variable is set anew in each round, used or not, so no value of an earlier round
        // can affect the result.
        manager.SetVariable("Arch", n % 2 ? QString("x64") : QString("arm64"));
        manager.SetVariable("Enabled", n % 3 != 0);
        manager.SetVariable("Count", n);
        manager.SetVariable("com.zolva.tool_IsInstalled", n > 4);
        manager.SetVariable("Name", QString(n, QChar('a')));
        manager.SetVariable("A", n % 2 == 0);
        manager.SetVariable("B", n % 4 == 1);
        if (!expression.Calculate(kConditions[i % std::size(kConditions)])) {
            // A failure still takes one character, so index i stays evaluation i, and E matches
            // neither result that Expected gives.
            results.append('E');
        } else {
            results.append(expression.Result() ? '1' : '0');
        }
    }
    return results;
}

TEST(Threads, EightThreadsGiveTheResultsOfOne)
{
    // One thread first, against the results worked out here: the same
    // handler evaluates conditions with different names in turn, which once
    // made the engine lose bound names after some hundred evaluations.
    const QByteArray expected = EvaluateMany(0);
    ASSERT_EQ(expected.size(), kConditionsPerThread);
    for (int i = 0; i < kConditionsPerThread; ++i) {
        ASSERT_EQ(expected[i], Expected(i, 0))
            << "evaluation " << i << ": " << kConditions[i % std::size(kConditions)].toStdString();
    }

    // Plain threads: their start and join are what a thread sanitizer sees.
    std::vector<QByteArray> results(8);
    std::vector<std::thread> threads;
    // The vector has its full size before any thread starts, so the references stay valid and each
    // thread writes only its own element.
    for (auto& result : results) {
        threads.emplace_back([&result] { result = EvaluateMany(0); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (const QByteArray& result : results) {
        ASSERT_EQ(result.size(), expected.size());
        for (qsizetype i = 0; i < result.size(); ++i) {
            ASSERT_EQ(result[i], expected[i])
                << "evaluation " << i << ": " << kConditions[i % std::size(kConditions)].toStdString();
        }
    }
}

TEST(Threads, EngineBelongsToItsThreadAndEndsWithIt)
{
    std::atomic<bool> destroyed{false};
    QJSEngine* seen = nullptr;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        MetaVariablesManager manager;
        ConditionExpression expression(manager);
        ASSERT_TRUE(expression.Calculate("1 == 1"));
        QJSEngine& engine = ZolvaInstaller::Expression::ThreadScriptEngine::Current().Engine();
        seen = &engine;
        EXPECT_EQ(engine.thread(), QThread::currentThread());
        // Without a receiver object the lambda runs directly in the thread that destroys the
        // engine, hence the atomic flag.
        QObject::connect(&engine, &QObject::destroyed, [&destroyed] { destroyed = true; });
        ASSERT_TRUE(expression.Calculate("2 == 2"));
        EXPECT_EQ(&ZolvaInstaller::Expression::ThreadScriptEngine::Current().Engine(), &engine);
    }));
    thread->start();
    thread->wait();
    // A failed ASSERT in the lambda leaves only the lambda, so a thread that gave up before
    // storing the engine is noticed here.
    ASSERT_NE(seen, nullptr);
    EXPECT_TRUE(destroyed);
    EXPECT_NE(&ZolvaInstaller::Expression::ThreadScriptEngine::Current().Engine(), seen);
}

TEST(Threads, MainThreadEngineEndsWithTheApplicationObject)
{
    // The check has to destroy the application object, so it runs in a process of its own.
    QProcess probe;
    probe.start(ENGINE_LIFETIME_PROBE_PROGRAM, {});
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QString output = QString::fromUtf8(probe.readAllStandardOutput());
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0) << output.toStdString();
    EXPECT_EQ(output.split('\n', Qt::SkipEmptyParts),
              (QStringList{"without application: <ExpressionQJS>: exception caught: The script engine needs an "
                           "application object.",
                           "condition without application: failed", "evaluated: true",
                           "engine destroyed before the application object was gone: yes"}));
}

} // namespace

}  // namespace threads_test
