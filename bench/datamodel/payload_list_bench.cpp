// Filling a manifest's payload list, which refuses a second payload with a
// file name, against appending the same payloads to a plain list without
// any check. Run for 2,000 and 20,000 payloads: a linear fill takes ten times
// as long for ten times the payloads, a quadratic one a hundred times.
#include "bench/support/comparison.h"
#include "datamodel/manifest_reference.h"

#include <benchmark/benchmark.h>

namespace {

using ZolvaInstaller::DataModel::ManifestReference;
using ZolvaInstaller::DataModel::Payload;

QList<Payload> Payloads(qsizetype count)
{
    QList<Payload> payloads;
    for (qsizetype i = 0; i < count; ++i) {
        Payload payload;
        payload.SetFileName(QString("payloads/part%1.zip").arg(i));
        payload.SetSize(i);
        payloads.append(payload);
    }
    return payloads;
}

void BM_PushBackPayloads(benchmark::State& state)
{
    const QList<Payload> payloads = Payloads(state.range(0));
    for (auto _ : state) {
        ManifestReference reference;
        for (const Payload& payload : payloads) {
            reference.PushBackPayload(payload);
        }
        benchmark::DoNotOptimize(reference.GetPayloads().size());
    }
    state.SetComplexityN(state.range(0));
}

void BM_AppendPayloadsUnchecked(benchmark::State& state)
{
    const QList<Payload> payloads = Payloads(state.range(0));
    for (auto _ : state) {
        QList<Payload> list;
        for (const Payload& payload : payloads) {
            list.append(payload);
        }
        benchmark::DoNotOptimize(list.size());
    }
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_PushBackPayloads)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_AppendPayloadsUnchecked)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

// The duplicate check costs a hash look-up and insert per payload.
ZOLVA_COMPARE("BM_PushBackPayloads", "BM_AppendPayloadsUnchecked", 20.0);

} // namespace
