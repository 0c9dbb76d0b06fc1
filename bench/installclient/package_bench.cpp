// Loading a large package (50 products, 5,000 components, one content
// manifest with 20 nested below it, written once by the test package
// builder) and building one product's graph. The first LoadContent of a
// package verifies every content manifest; later ones find them unchanged
// and only register their entries again, so the first load is the reference
// of the tenth. The same for the first and the tenth graph build of one
// product. "bytes/node" is the resident size a loaded package adds, divided
// by its 5,000 components.
#include "bench/support/comparison.h"
#include "core/log/log.h"
#include "installclient/package/package.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/support/test_package.h"
#include "tests/support/test_signer.h"

#include <QFile>

#include <benchmark/benchmark.h>

namespace {

using namespace ZolvaInstaller;
using InstallClient::Package;

constexpr int kProducts = 50;
constexpr int kComponents = 5000;
constexpr int kNested = 20;

const Testing::TestPackage& LargePackage()
{
    static const Testing::TestPackage package = [] {
        Testing::TrustTestRoot();
        Core::Log::SetOffLogLevel(true);
        return Testing::TestPackage(Testing::LargeInstallerPackageDescription(kProducts, kComponents, kNested));
    }();
    return package;
}

std::unique_ptr<Package> NewPackage()
{
    return std::make_unique<Package>(LargePackage().PackageManifestPath(),
                                     std::make_shared<MetaVariables::MetaVariablesManager>());
}

// Resident bytes of this process, from /proc.
qint64 ResidentBytes()
{
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4096 : 0;
}

void BuildProductGraph(Package& package)
{
    if (!package.CreateProductGraph("zolva.product.7", Core::Version("1.0"), QString())) {
        throw std::runtime_error("no graph");
    }
}

void BM_ResidentBytesPerNode(benchmark::State& state)
{
    LargePackage();
    for (auto _ : state) {
        const qint64 before = ResidentBytes();
        auto package = NewPackage();
        package->LoadContent();
        state.counters["bytes/node"] = double(ResidentBytes() - before) / kComponents;
    }
}

void BM_FirstLoadContent(benchmark::State& state)
{
    LargePackage();
    for (auto _ : state) {
        state.PauseTiming();
        auto package = NewPackage();
        state.ResumeTiming();
        package->LoadContent();
        state.PauseTiming();
        package.reset();
        state.ResumeTiming();
    }
}

void BM_TenthLoadContent(benchmark::State& state)
{
    auto package = NewPackage();
    for (int load = 0; load < 9; ++load) {
        package->LoadContent();
    }
    for (auto _ : state) {
        package->LoadContent();
    }
}

void BM_FirstCreateProductGraph(benchmark::State& state)
{
    LargePackage();
    for (auto _ : state) {
        state.PauseTiming();
        auto package = NewPackage();
        package->LoadContent();
        state.ResumeTiming();
        BuildProductGraph(*package);
        state.PauseTiming();
        package.reset();
        state.ResumeTiming();
    }
}

void BM_TenthCreateProductGraph(benchmark::State& state)
{
    auto package = NewPackage();
    package->LoadContent();
    for (int build = 0; build < 9; ++build) {
        BuildProductGraph(*package);
    }
    for (auto _ : state) {
        BuildProductGraph(*package);
    }
}

} // namespace

BENCHMARK(BM_ResidentBytesPerNode)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstLoadContent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenthLoadContent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstCreateProductGraph)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenthCreateProductGraph)->Unit(benchmark::kMillisecond);
ZOLVA_COMPARE("BM_TenthLoadContent", "BM_FirstLoadContent", 0);
ZOLVA_COMPARE("BM_TenthCreateProductGraph", "BM_FirstCreateProductGraph", 0);
