// 10,000 evaluations of a condition with 1, 20 and 100 bound variables, on
// one thread and on 4 threads (10,000 each): through Expression (analysis,
// look-ups in a manager, binding, evaluation), through the handler alone
// (binding and evaluation), and as the reference a bare QJSEngine::evaluate
// of the same text on a warm engine whose globals hold the same values.
#include "bench/support/comparison.h"
#include "expression/expression.h"
#include "expression/expression_qjs.h"
#include "metavariables/meta_variables_manager.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QThreadStorage>

#include <benchmark/benchmark.h>

#include <string>

namespace {

using ZolvaInstaller::Expression::ExpressionQJS;
using ZolvaInstaller::MetaVariables::MetaVariablesManager;
using Condition = ZolvaInstaller::Expression::Expression;

constexpr int kEvaluations = 10000;

// The script engine needs an application object; this one lives as long as
// the process (the benchmarks' engines belong to their threads).
const bool kApplication = [] {
    static int argc = 1;
    static char name[] = "bench_expression";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
    return true;
}();

// Terms alternate between a bracketed text comparison and a bare name:
// "[V0] == 'v0' && B1 && [V2] == 'v2' && ...", true when every value is set.
QString ConditionText(int variables)
{
    QStringList terms;
    for (int i = 0; i < variables; ++i) {
        terms.append(i % 2 == 0 ? QString("[V%1] == 'v%1'").arg(i) : QString("B%1").arg(i));
    }
    return terms.join(" && ");
}

// The text as the engine sees it, and the values it reads.
QString ScriptText(int variables)
{
    return ConditionText(variables).replace('[', ' ').replace(']', ' ');
}

QHash<QString, QVariant> Values(int variables)
{
    QHash<QString, QVariant> values;
    for (int i = 0; i < variables; ++i) {
        if (i % 2 == 0) {
            values.insert(QString("V%1").arg(i), QString("v%1").arg(i));
        } else {
            values.insert(QString("B%1").arg(i), true);
        }
    }
    return values;
}

void Expression(benchmark::State& state, int variables)
{
    MetaVariablesManager manager;
    const QHash<QString, QVariant> values = Values(variables);
    for (auto value = values.cbegin(); value != values.cend(); ++value) {
        manager.SetVariable(value.key(), value.value());
    }
    Condition condition(manager);
    const QString text = ConditionText(variables);
    if (!condition.Calculate(text) || !condition.Result()) {
        state.SkipWithError("the condition is not true");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(condition.Calculate(text));
    }
}

void Handler(benchmark::State& state, int variables)
{
    ExpressionQJS handler;
    handler.Initialize(ScriptText(variables), Values(variables));
    if (!handler.Compile() || !handler.Value().toBool()) {
        state.SkipWithError("the script is not true");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(handler.Compile());
    }
}

QThreadStorage<QJSEngine*>& BareEngines()
{
    static QThreadStorage<QJSEngine*> engines;
    return engines;
}

void BareEvaluate(benchmark::State& state, int variables)
{
    if (!BareEngines().hasLocalData()) {
        BareEngines().setLocalData(new QJSEngine());
    }
    QJSEngine& engine = *BareEngines().localData();
    const QHash<QString, QVariant> values = Values(variables);
    for (auto value = values.cbegin(); value != values.cend(); ++value) {
        engine.globalObject().setProperty(value.key(), engine.toScriptValue(value.value()));
    }
    const QString text = ScriptText(variables);
    if (!engine.evaluate(text).toBool()) {
        state.SkipWithError("the script is not true");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine.evaluate(text));
    }
}

std::string Name(const char* kind, int variables, int threads)
{
    return std::string("BM_") + kind + "_" + std::to_string(variables) + "vars_" + std::to_string(threads) +
           (threads == 1 ? "thread" : "threads");
}

const bool kRegistered = [] {
    for (int threads : {1, 4}) {
        for (int variables : {1, 20, 100}) {
            for (auto [kind, function] : {std::pair{"Expression", &Expression}, std::pair{"Handler", &Handler},
                                          std::pair{"BareEvaluate", &BareEvaluate}}) {
                benchmark::RegisterBenchmark(Name(kind, variables, threads).c_str(), function, variables)
                    ->Iterations(kEvaluations)
                    ->Threads(threads)
                    ->UseRealTime()
                    ->Unit(benchmark::kMicrosecond);
            }
        }
    }
    return true;
}();

// The aim: evaluating a condition with 20 variables costs at most half again
// as much as evaluating its text alone.
ZOLVA_COMPARE("BM_Expression_20vars_1thread", "BM_BareEvaluate_20vars_1thread", 1.5);
ZOLVA_COMPARE("BM_Handler_20vars_1thread", "BM_BareEvaluate_20vars_1thread", 1.5);
ZOLVA_COMPARE("BM_Expression_20vars_4threads", "BM_BareEvaluate_20vars_4threads", 1.5);
ZOLVA_COMPARE("BM_Handler_20vars_4threads", "BM_BareEvaluate_20vars_4threads", 1.5);
ZOLVA_COMPARE("BM_Expression_1vars_1thread", "BM_BareEvaluate_1vars_1thread", 0);
ZOLVA_COMPARE("BM_Expression_100vars_1thread", "BM_BareEvaluate_100vars_1thread", 0);
ZOLVA_COMPARE("BM_Expression_1vars_4threads", "BM_BareEvaluate_1vars_4threads", 0);
ZOLVA_COMPARE("BM_Expression_100vars_4threads", "BM_BareEvaluate_100vars_4threads", 0);

} // namespace
