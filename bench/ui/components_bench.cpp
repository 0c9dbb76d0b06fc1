// The component models over the fake installer with 1,000 components (500
// and 5,000 for the scaling): a selection change that refilters both
// proxies (limit 50 ms) and an operation that starts, with the progress
// page reading the installed and being-installed roles of every selected
// row (limit 100 ms). "calls/row" is the fake installer's call count per
// row of one such round (at most 2: one installed query per role read and
// row, the being-installed role worked out once); the ratio of the 5,000
// to the 500 round is the scaling check (at most 15, i.e. 1.5 times the
// time per row). The reference is the bare installer queries the same
// round needs, without the models.
#include "bench/support/comparison.h"
#include "core/log/log.h"
#include "installclient/package/component_ui_model.h"
#include "tests/support/fake_installer.h"
#include "ui/models/components_level_filter_model.h"
#include "ui/models/components_model.h"
#include "ui/models/components_selection_filter_model.h"

#include <benchmark/benchmark.h>

namespace {

using namespace ZolvaInstaller;
using InstallClient::UI::ComponentsLevelFilterModel;
using InstallClient::UI::ComponentsModel;
using InstallClient::UI::ComponentsSelectionFilterModel;
using Testing::FakeComponentState;
using Testing::FakeInstaller;

// Every component top-level, every second one selected, the first third
// installed.
struct Models {
    explicit Models(int count)
    {
        fake.AddComponents(count, [count](int n) {
            return FakeComponentState{n % 2 == 0, n < count / 3, false, true, false};
        });
        model.Reset(fake.Components());
        level.setSourceModel(&model);
        selection.setSourceModel(&model);
        QStringList operations;
        for (const auto& component : fake.Components()) {
            operations.prepend(component->StringIndex());
        }
        selection.LoadOperationsList(operations);
    }

    FakeInstaller fake;
    ComponentsModel model{&fake};
    ComponentsLevelFilterModel level;
    ComponentsSelectionFilterModel selection;
};

void BM_OnSelectionChanged_1000(benchmark::State& state)
{
    Models models(1000);
    for (auto _ : state) {
        for (const auto& component : models.fake.Components()) {
            auto& node = models.fake.State(*component);
            node.selected = !node.selected;
        }
        models.model.OnSelectionChanged();
        benchmark::DoNotOptimize(models.selection.rowCount());
    }
    state.counters["selected rows"] = models.selection.rowCount();
    state.counters["level rows"] = models.level.rowCount();
}
BENCHMARK(BM_OnSelectionChanged_1000)->Unit(benchmark::kMillisecond);

// One started operation as the progress page sees it.
void IncrementAndRead(Models& models)
{
    models.selection.IncrementOperation();
    const int rows = models.selection.rowCount();
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = models.selection.index(row, 0);
        benchmark::DoNotOptimize(index.data(ComponentsModel::IsInstalledRole));
        benchmark::DoNotOptimize(index.data(ComponentsModel::IsBeingInstalledRole));
    }
}

void Increment(benchmark::State& state, int count)
{
    Models models(count);
    const int rows = models.selection.rowCount();
    models.fake.ResetCallCounts();
    IncrementAndRead(models);
    const double callsPerRow = static_cast<double>(models.fake.CallCount()) / rows;
    for (auto _ : state) {
        IncrementAndRead(models);
    }
    state.counters["rows"] = rows;
    state.counters["calls/row"] = callsPerRow;
    state.counters["time/row"] =
        benchmark::Counter(rows, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_IncrementOperation_500(benchmark::State& state)
{
    Increment(state, 500);
}
void BM_IncrementOperation_1000(benchmark::State& state)
{
    Increment(state, 1000);
}
void BM_IncrementOperation_5000(benchmark::State& state)
{
    Increment(state, 5000);
}
BENCHMARK(BM_IncrementOperation_500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IncrementOperation_1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IncrementOperation_5000)->Unit(benchmark::kMillisecond);

// The installer queries of one round, asked directly: one installed query
// per selected row.
void BM_BareInstalledQueries_1000(benchmark::State& state)
{
    Models models(1000);
    QList<InstallClient::ComponentUIModel*> selected;
    for (const auto& component : models.fake.Components()) {
        if (models.fake.IsComponentSelected(component.get())) {
            selected.append(component.get());
        }
    }
    for (auto _ : state) {
        for (auto* component : selected) {
            benchmark::DoNotOptimize(models.fake.IsComponentInstalled(component));
        }
    }
}
BENCHMARK(BM_BareInstalledQueries_1000)->Unit(benchmark::kMillisecond);

} // namespace

ZOLVA_COMPARE("BM_IncrementOperation_5000", "BM_IncrementOperation_500", 15);
ZOLVA_COMPARE("BM_IncrementOperation_1000", "BM_BareInstalledQueries_1000", 0);
