// The component selector's two walks over diamond lattices of width 2 (2^depth
// paths from the root to the bottom node, 2 * depth + 2 nodes), logging off:
// - SelectAll, against the engine selecting the product alone (the least a
//   selection of everything costs: the same rules from the root once);
// - TryToDeselect of the bottom node, whose every ancestor is selected,
//   visible and reported, against a bare walk that reads each ancestor's
//   index once.
// Depths 10, 15 and 20: the times should grow with the nodes, not the paths.
#include "bench/support/comparison.h"
#include "core/log/log.h"
#include "installclient/engine/dependency_builder.h"
#include "installclient/engine/graph_state.h"
#include "installclient/engine/selection.h"
#include "installclient/package/component_selector.h"
#include "tests/support/graph_generator.h"

#include <QSet>

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace ZolvaInstaller;
using InstallClient::ComponentGraph;
using InstallClient::ComponentNode;
using InstallClient::ObjectIndex;

struct LogOff {
    LogOff() { Core::Log::SetOffLogLevel(true); }
    ~LogOff() { Core::Log::SetOffLogLevel(false); }
};

// A built diamond lattice of visible components.
struct Lattice {
    explicit Lattice(int depth) : graph(Testing::GenerateDiamondLattice(memory, depth), &memory.pool)
    {
        memory.pool.Traverse([](ComponentNode* node) { node->GetManifest()->SetVisible(true); });
        InstallClient::BuildDependenciesFrom(graph, graph.root);
        bottom = memory.Node("bottom");
    }
    Testing::MemoryGraph memory;
    ComponentGraph graph;
    ComponentNode* bottom = nullptr;
};

void Report(benchmark::State& state, const Lattice& lattice)
{
    state.counters["nodes"] = double(lattice.memory.pool.GetCount());
    state.counters["visits"] = double(InstallClient::ThreadSelectorNodeVisits()) / double(state.iterations());
}

void SelectAll(benchmark::State& state, int depth)
{
    const LogOff off;
    Lattice lattice(depth);
    InstallClient::ComponentSelector selector;
    InstallClient::ThreadSelectorNodeVisits() = 0;
    for (auto _ : state) {
        state.PauseTiming();
        InstallClient::ResetGraphState(&lattice.graph);
        state.ResumeTiming();
        selector.SelectAll(&lattice.graph, true);
    }
    Report(state, lattice);
}

void SelectRoot(benchmark::State& state, int depth)
{
    const LogOff off;
    Lattice lattice(depth);
    for (auto _ : state) {
        state.PauseTiming();
        InstallClient::ResetGraphState(&lattice.graph);
        state.ResumeTiming();
        InstallClient::Select(lattice.graph, lattice.graph.root, false);
    }
}

void TryToDeselectBottom(benchmark::State& state, int depth)
{
    const LogOff off;
    Lattice lattice(depth);
    InstallClient::Select(lattice.graph, lattice.graph.root, false);
    InstallClient::ComponentSelector selector;
    const ObjectIndex key = lattice.bottom->GetIndex();
    const InstallClient::Index bottom{key.id, key.version, key.language};
    qsizetype reported = 0;
    QObject::connect(&selector, &InstallClient::ComponentSelector::ComponentsDeselectionTried,
                     [&](const InstallClient::Index&, const QList<InstallClient::Index>& required,
                         const QList<InstallClient::Index>&) { reported = required.size(); });
    InstallClient::ThreadSelectorNodeVisits() = 0;
    for (auto _ : state) {
        selector.TryToDeselect(&lattice.graph, bottom, {});
    }
    if (reported != 2 * depth) {
        state.SkipWithError("the ancestors were not all reported");
    }
    Report(state, lattice);
}

// Every ancestor once, its index read, as the report needs at least.
void AncestorWalk(benchmark::State& state, int depth)
{
    const LogOff off;
    Lattice lattice(depth);
    for (auto _ : state) {
        QSet<ComponentNode*> seen{lattice.bottom};
        QList<ComponentNode*> queue{lattice.bottom};
        QList<ObjectIndex> indexes;
        for (qsizetype next = 0; next < queue.size(); ++next) {
            for (const InstallClient::ComponentEdge& edge : queue[next]->parents) {
                if (edge.node && !seen.contains(edge.node)) {
                    seen.insert(edge.node);
                    queue.append(edge.node);
                    indexes.append(edge.node->GetIndex());
                }
            }
        }
        benchmark::DoNotOptimize(indexes);
    }
}

void Register(const std::string& ours, const std::string& reference, void (*run)(benchmark::State&, int),
              void (*baseline)(benchmark::State&, int))
{
    for (const int depth : {10, 15, 20}) {
        const std::string suffix = "/diamond_depth" + std::to_string(depth) + "_width2";
        benchmark::RegisterBenchmark((ours + suffix).c_str(), [run, depth](benchmark::State& s) { run(s, depth); })
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((reference + suffix).c_str(),
                                     [baseline, depth](benchmark::State& s) { baseline(s, depth); })
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
        Bench::Comparisons().push_back({ours + suffix, reference + suffix, 0.0});
    }
}

const bool registered = [] {
    Register("ComponentSelector_SelectAll", "Engine_SelectProduct", SelectAll, SelectRoot);
    Register("ComponentSelector_TryToDeselectBottom", "Bare_AncestorWalk", TryToDeselectBottom, AncestorWalk);
    return true;
}();

} // namespace
