// Loading a large package (50 products, 5,000 components, one content
// manifest with 20 nested below it, written once by the test package
// builder) and building one product's graph. The first LoadContent of a
// package verifies every content manifest; later ones find them unchanged
// and only register their entries again, so the first load is the reference
// of the tenth. The same for the first and the tenth graph build of one
// product. "bytes/node" is the resident size a loaded package adds, divided
// by its 5,000 components.
//
// The files beside a package, on the same package with every manifest
// signed and one product graph built: writing the state manifest (each node's
// manifest verified offline by its signature, "time/node"), and the
// installer-cache copy into an empty cache, compared with `cp -r` of the
// package folder, and into a full one.
#include "bench/support/comparison.h"
#include "core/log/log.h"
#include "installclient/package/package.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/support/test_package.h"
#include "tests/support/test_signer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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

const Testing::TestPackage& SignedLargePackage()
{
    static const Testing::TestPackage package = [] {
        LargePackage();
        return Testing::TestPackage(Testing::LargeInstallerPackageDescription(kProducts, kComponents, kNested, true));
    }();
    return package;
}

// The signed package loaded, with one product graph built (and kept).
struct LoadedWithGraph {
    LoadedWithGraph()
        : package(SignedLargePackage().PackageManifestPath(), std::make_shared<MetaVariables::MetaVariablesManager>())
    {
        package.LoadContent();
        graph = package.CreateProductGraph("zolva.product.7", Core::Version("1.0"), QString());
    }
    Package package;
    std::unique_ptr<InstallClient::ComponentGraph> graph;
};

LoadedWithGraph& Loaded()
{
    static LoadedWithGraph loaded;
    return loaded;
}

void BM_WriteStateManifest(benchmark::State& state)
{
    LoadedWithGraph& loaded = Loaded();
    QTemporaryDir folder;
    for (auto _ : state) {
        if (loaded.package.WriteStateManifest(folder.filePath("state.json")) != Core::ReturnCode::Success) {
            state.SkipWithError("state manifest not written");
        }
    }
    state.counters["time/node"] = benchmark::Counter(double(state.iterations()) * (kComponents + kProducts),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CacheToEmptyCache(benchmark::State& state)
{
    LoadedWithGraph& loaded = Loaded();
    for (auto _ : state) {
        state.PauseTiming();
        auto cache = std::make_unique<QTemporaryDir>();
        state.ResumeTiming();
        loaded.package.CacheTo(cache->path());
        state.PauseTiming();
        cache.reset();
        state.ResumeTiming();
    }
}

void BM_CopyPackageFolderWithCp(benchmark::State& state)
{
    const std::string source = SignedLargePackage().PackageFolder().toStdString();
    for (auto _ : state) {
        state.PauseTiming();
        auto cache = std::make_unique<QTemporaryDir>();
        const std::string command = "cp -r '" + source + "' '" + cache->path().toStdString() + "/copy'";
        state.ResumeTiming();
        if (Bench::RunCommand(command) != 0) {
            state.SkipWithError("cp failed");
        }
        state.PauseTiming();
        cache.reset();
        state.ResumeTiming();
    }
}

void BM_CacheToFullCache(benchmark::State& state)
{
    LoadedWithGraph& loaded = Loaded();
    QTemporaryDir cache;
    loaded.package.CacheTo(cache.path());
    for (auto _ : state) {
        loaded.package.CacheTo(cache.path());
    }
}

} // namespace

BENCHMARK(BM_ResidentBytesPerNode)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstLoadContent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenthLoadContent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstCreateProductGraph)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenthCreateProductGraph)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteStateManifest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheToEmptyCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyPackageFolderWithCp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheToFullCache)->Unit(benchmark::kMillisecond);
ZOLVA_COMPARE("BM_TenthLoadContent", "BM_FirstLoadContent", 0);
ZOLVA_COMPARE("BM_CacheToEmptyCache", "BM_CopyPackageFolderWithCp", 0);
ZOLVA_COMPARE("BM_TenthCreateProductGraph", "BM_FirstCreateProductGraph", 0);
