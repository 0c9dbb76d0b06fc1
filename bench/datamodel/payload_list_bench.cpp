// Filling a manifest's payload list, which refuses a second payload with a
// file name, against appending the same payloads to a plain list without
// any check. Run for 2,000 and 20,000 payloads: a linear fill takes ten times
// as long for ten times the payloads, a quadratic one a hundred times.
#include "bench/support/comparison.h"
#include "datamodel/manifest_reference.h"
#include "datamodel/package/unified_package_manifest.h"

#include <benchmark/benchmark.h>

namespace {

using ZolvaInstaller::DataModel::ManifestReference;
using ZolvaInstaller::DataModel::Payload;
using ZolvaInstaller::DataModel::UnifiedPackageManifest;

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

template <class Holder> void PushBackPayloads(benchmark::State& state)
{
    const QList<Payload> payloads = Payloads(state.range(0));
    for (auto _ : state) {
        Holder holder;
        for (const Payload& payload : payloads) {
            holder.PushBackPayload(payload);
        }
        benchmark::DoNotOptimize(holder.GetPayloads().size());
    }
    state.SetComplexityN(state.range(0));
}

void BM_PackagePushBackPayloads(benchmark::State& state)
{
    PushBackPayloads<UnifiedPackageManifest>(state);
}

void BM_ReferencePushBackPayloads(benchmark::State& state)
{
    PushBackPayloads<ManifestReference>(state);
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

BENCHMARK(BM_PackagePushBackPayloads)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ReferencePushBackPayloads)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_AppendPayloadsUnchecked)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

// The duplicate check costs a hash look-up and insert per payload.
ZOLVA_COMPARE("BM_PackagePushBackPayloads", "BM_AppendPayloadsUnchecked", 20.0);
ZOLVA_COMPARE("BM_ReferencePushBackPayloads", "BM_AppendPayloadsUnchecked", 20.0);

} // namespace
