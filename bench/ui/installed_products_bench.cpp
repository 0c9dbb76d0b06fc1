// The installed-products filter over 200 installed instances (100 product
// ids with two versions each): a refresh (source reset, refilter and sort)
// and a version choice (a refilter), each with a limit of 50 ms. The
// reference is the bare refresh of the source model alone.
#include "bench/support/comparison.h"
#include "tests/support/fake_installer.h"
#include "ui/models/installed_products_filter_model.h"
#include "ui/models/installed_products_model.h"

#include <benchmark/benchmark.h>

namespace {

using namespace ZolvaInstaller;
using InstallClient::Index;
using InstallClient::UI::InstalledProductsFilterModel;
using InstallClient::UI::InstalledProductsModel;
using Testing::FakeInstaller;

void AddProducts(FakeInstaller& fake)
{
    for (int n = 0; n < 100; ++n) {
        for (const char* version : {"1.0", "2.0"}) {
            fake.AddInstalledProduct(Index{QString("product.%1").arg(n), Core::Version(version), "en-us"},
                                     QString("Product %1").arg((n * 37) % 100));
        }
    }
}

void BM_InstalledProductsRefresh_200(benchmark::State& state)
{
    FakeInstaller fake;
    AddProducts(fake);
    InstalledProductsModel model;
    InstalledProductsFilterModel filter;
    filter.setSourceModel(&model);
    for (auto _ : state) {
        model.Reset(&fake);
        benchmark::DoNotOptimize(filter.rowCount());
    }
    state.counters["shown"] = filter.rowCount();
}
BENCHMARK(BM_InstalledProductsRefresh_200)->Unit(benchmark::kMillisecond);

void BM_InstalledProductsSetVersion_200(benchmark::State& state)
{
    FakeInstaller fake;
    AddProducts(fake);
    InstalledProductsModel model;
    InstalledProductsFilterModel filter;
    filter.setSourceModel(&model);
    model.Reset(&fake);
    bool older = true;
    for (auto _ : state) {
        filter.SetVersion(0, older ? "1.0" : "2.0");
        older = !older;
        benchmark::DoNotOptimize(filter.rowCount());
    }
}
BENCHMARK(BM_InstalledProductsSetVersion_200)->Unit(benchmark::kMillisecond);

void BM_BareSourceRefresh_200(benchmark::State& state)
{
    FakeInstaller fake;
    AddProducts(fake);
    InstalledProductsModel model;
    for (auto _ : state) {
        model.Reset(&fake);
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_BareSourceRefresh_200)->Unit(benchmark::kMillisecond);

} // namespace

ZOLVA_COMPARE("BM_InstalledProductsRefresh_200", "BM_BareSourceRefresh_200", 0);
