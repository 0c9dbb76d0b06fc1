// How conditions grow with their length: a condition of 1,000 and 10,000
// names (groups of 100 bracketed names joined by "||", the groups joined by
// "&&", so that it stays within the nesting conditions allow), analysed
// alone (PreProcessing: the scan for names and the grammar check) and
// evaluated (Calculate: analysis, look-ups in a manager, binding and
// evaluation). The ratio of the larger to the smaller run is the scaling
// check: near-linear growth gives about 10 (somewhat more once the larger
// tables no longer fit the caches; the goal allows 25), quadratic growth
// about 100. The reference for the evaluation is a bare QJSEngine::evaluate
// of the same text on a warm engine whose globals hold the same values. The
// log is off.
#include "bench/support/comparison.h"
#include "core/log/log.h"
#include "expression/expression.h"
#include "metavariables/meta_variables_manager.h"

#include <QCoreApplication>
#include <QJSEngine>

#include <benchmark/benchmark.h>

#include <string>
#include <utility>

namespace {

using ZolvaInstaller::Core::Log;
using ZolvaInstaller::MetaVariables::MetaVariablesManager;
using Condition = ZolvaInstaller::Expression::Expression;

constexpr int kGroup = 100;

const bool kApplication = [] {
    static int argc = 1;
    static char name[] = "bench_condition_scaling";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
    return true;
}();

QString ConditionText(int names)
{
    QStringList groups;
    for (int first = 0; first < names; first += kGroup) {
        QStringList terms;
        for (int at = first; at < first + kGroup && at < names; ++at) {
            terms << QString("[N%1]").arg(at);
        }
        groups << "(" + terms.join(" || ") + ")";
    }
    return groups.join(" && ");
}

// Every name is 0 but the first of each group, so each group is true.
QVariant ValueOf(int at)
{
    return at % kGroup == 0 ? 1 : 0;
}

void Analysis(benchmark::State& state, int names)
{
    Log::SetOffLogLevel(true);
    MetaVariablesManager manager;
    Condition condition(manager);
    const QString text = ConditionText(names);
    for (auto _ : state) {
        benchmark::DoNotOptimize(condition.PreProcessing(text));
    }
}

void Evaluation(benchmark::State& state, int names)
{
    Log::SetOffLogLevel(true);
    MetaVariablesManager manager;
    for (int at = 0; at < names; ++at) {
        manager.SetVariable(QString("N%1").arg(at), ValueOf(at));
    }
    Condition condition(manager);
    const QString text = ConditionText(names);
    if (!condition.Calculate(text) || !condition.Result()) {
        state.SkipWithError(("the condition is not true: " + condition.GetErrorMessage()).toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        // A fresh text each time would be analysed again; the same text
        // skips the analysis, so alternate with an equal but different one.
        benchmark::DoNotOptimize(condition.Calculate(text));
        benchmark::DoNotOptimize(condition.Calculate(" " + text));
    }
}

void BareEvaluate(benchmark::State& state, int names)
{
    QJSEngine engine;
    for (int at = 0; at < names; ++at) {
        engine.globalObject().setProperty(QString("N%1").arg(at), ValueOf(at).toInt());
    }
    const QString text = ConditionText(names).replace('[', ' ').replace(']', ' ');
    if (!engine.evaluate(text).toBool()) {
        state.SkipWithError("the script is not true");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine.evaluate(text));
        benchmark::DoNotOptimize(engine.evaluate(" " + text));
    }
}

const bool kRegistered = [] {
    for (int names : {1000, 10000}) {
        for (auto [kind, function] : {std::pair{"BM_Analysis_", &Analysis}, std::pair{"BM_Evaluation_", &Evaluation},
                                      std::pair{"BM_BareEvaluate_", &BareEvaluate}}) {
            benchmark::RegisterBenchmark((kind + std::to_string(names)).c_str(), function, names)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

ZOLVA_COMPARE("BM_Analysis_10000", "BM_Analysis_1000", 25);
ZOLVA_COMPARE("BM_Evaluation_10000", "BM_Evaluation_1000", 25);
ZOLVA_COMPARE("BM_Evaluation_10000", "BM_BareEvaluate_10000", 0);
ZOLVA_COMPARE("BM_Evaluation_1000", "BM_BareEvaluate_1000", 0);

} // namespace
