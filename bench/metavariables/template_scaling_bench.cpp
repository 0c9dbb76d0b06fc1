// How template expansion grows with its input: a chain of values 100 and
// 1,000 links long (V0 = "[V1]", ..., the deepest link a text), and a text
// with 1,000 and 10,000 references to as many variables. The ratio of the
// larger to the smaller run is the scaling check: near-linear growth gives
// about 10 (somewhat more once the larger tables no longer fit the caches, as
// the reference's own growth shows; the goal allows 25), quadratic growth
// about 100. The reference for the wide text is a plain loop that looks each
// name up in a hash and appends its value, the least any expansion has to
// do. The log is off, so the figures are the expansion's own.
#include "bench/support/comparison.h"
#include "core/log/log.h"
#include "metavariables/meta_variables_manager.h"

#include <QHash>
#include <QString>

#include <benchmark/benchmark.h>

#include <string>

namespace {

using ZolvaInstaller::Core::Log;
using ZolvaInstaller::MetaVariables::MetaVariablesManager;

void Chain(benchmark::State& state, qsizetype links)
{
    Log::SetOffLogLevel(true);
    MetaVariablesManager manager;
    for (qsizetype at = 0; at + 1 < links; ++at) {
        manager.SetVariable(QString("V%1").arg(at), QString("[V%1]").arg(at + 1));
    }
    manager.SetVariable(QString("V%1").arg(links - 1), QString("end"));
    bool ok = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(manager.ResolveAllNames("[V0]", ok));
    }
    if (!ok) {
        state.SkipWithError("the chain did not resolve");
    }
}

QString WideText(qsizetype references)
{
    QString text;
    for (qsizetype at = 0; at < references; ++at) {
        text += QString("/[Var%1]").arg(at);
    }
    return text;
}

QHash<QString, QString> WideValues(qsizetype references)
{
    QHash<QString, QString> values;
    for (qsizetype at = 0; at < references; ++at) {
        values.insert(QString("Var%1").arg(at), QString("value-%1").arg(at));
    }
    return values;
}

void WideTextExpansion(benchmark::State& state, qsizetype references)
{
    Log::SetOffLogLevel(true);
    MetaVariablesManager manager;
    const QHash<QString, QString> values = WideValues(references);
    for (auto value = values.cbegin(); value != values.cend(); ++value) {
        manager.SetVariable(value.key(), value.value());
    }
    const QString text = WideText(references);
    bool ok = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(manager.ResolveAllNames(text, ok));
    }
    if (!ok) {
        state.SkipWithError("the text did not resolve");
    }
}

void WideTextReference(benchmark::State& state, qsizetype references)
{
    const QHash<QString, QString> values = WideValues(references);
    const QString text = WideText(references);
    for (auto _ : state) {
        QString result;
        qsizetype copied = 0;
        for (qsizetype open = text.indexOf(u'['); open >= 0; open = text.indexOf(u'[', copied)) {
            const qsizetype close = text.indexOf(u']', open);
            result += QStringView(text).mid(copied, open - copied);
            result += values.value(text.mid(open + 1, close - open - 1));
            copied = close + 1;
        }
        result += QStringView(text).mid(copied);
        benchmark::DoNotOptimize(result);
    }
}

const bool kRegistered = [] {
    for (qsizetype links : {100, 1000}) {
        benchmark::RegisterBenchmark(("BM_Chain_" + std::to_string(links)).c_str(), Chain, links)
            ->Unit(benchmark::kMicrosecond);
    }
    for (qsizetype references : {1000, 10000}) {
        benchmark::RegisterBenchmark(("BM_WideText_" + std::to_string(references)).c_str(), WideTextExpansion,
                                     references)
            ->Unit(benchmark::kMicrosecond);
    }
    for (qsizetype references : {1000, 10000}) {
        benchmark::RegisterBenchmark(("BM_WideTextReference_" + std::to_string(references)).c_str(),
                                     WideTextReference, references)
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

ZOLVA_COMPARE("BM_Chain_1000", "BM_Chain_100", 25);
ZOLVA_COMPARE("BM_WideText_10000", "BM_WideText_1000", 25);
ZOLVA_COMPARE("BM_WideTextReference_10000", "BM_WideTextReference_1000", 0);
ZOLVA_COMPARE("BM_WideText_10000", "BM_WideTextReference_10000", 0);

} // namespace
