// The engine's work that must grow with the graph, not with its square, each
// timed against the engine's bare walk over the same graph (a depth-first
// walk that visits every node once and clears the marks: the least any pass
// over the graph costs), logging off:
// - the install-condition give-back: a chain of 1,000 and 8,000 components, each with
//   its own condition, that failed in the run before (untimed) and passes
//   now, so that every component is enabled and selected again;
// - the size filter's first run over a star of 40,000 components, with the
//   peak of the memory the run holds on the heap ("peak bytes");
// - the default selection of a product that recommends the 2,000 members of
//   one mutually exclusive group;
// - the component selector selecting every node and deselecting a leaf of
//   generated graphs of 1,000 and 10,000 nodes;
// - the component selector taking one component out and putting it back
//   (Deselect, then Select), in a product that recommends 1,000 or 10,000
//   visible components (one node changes each way: the time should not grow
//   with the product) and in the generated graphs (where the required edges
//   make a leaf's toggle change much of the graph).
// The ratio printed for each pair is the work's time over the walk's.
#include "bench/support/comparison.h"
#include "core/log/log.h"
#include "installclient/engine/dependency_builder.h"
#include "installclient/engine/filters/default_selection_filter.h"
#include "installclient/engine/filters/prerequisites_filter.h"
#include "installclient/engine/filters/size_filter.h"
#include "installclient/engine/graph_walk.h"
#include "installclient/engine/selection.h"
#include "installclient/package/component_selector.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/support/graph_generator.h"
#include "tests/support/graph_notation.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <memory>
#include <new>
#include <string>

// Heap use of the whole program, for the peak of one timed region.
namespace {

std::atomic<qint64> heapInUse{0};
std::atomic<qint64> heapPeak{0};

void* Allocate(std::size_t size)
{
    void* block = std::malloc(size == 0 ? 1 : size);
    if (!block) {
        throw std::bad_alloc();
    }
    const qint64 now = heapInUse.fetch_add(qint64(malloc_usable_size(block))) + qint64(malloc_usable_size(block));
    qint64 peak = heapPeak.load();
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
    }
    return block;
}

void Release(void* block) noexcept
{
    if (block) {
        heapInUse.fetch_sub(qint64(malloc_usable_size(block)));
        std::free(block);
    }
}

} // namespace

void* operator new(std::size_t size)
{
    return Allocate(size);
}
void* operator new[](std::size_t size)
{
    return Allocate(size);
}
void operator delete(void* block) noexcept
{
    Release(block);
}
void operator delete[](void* block) noexcept
{
    Release(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    Release(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    Release(block);
}

namespace {

using namespace ZolvaInstaller;
using InstallClient::ComponentGraph;
using InstallClient::ComponentNode;
using Testing::GraphShape;
using Testing::MemoryGraph;

struct LogOff {
    LogOff() { Core::Log::SetOffLogLevel(true); }
    ~LogOff() { Core::Log::SetOffLogLevel(false); }
};

void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "bench_engine";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        new QCoreApplication(argc, argv);
    }
}

// A built graph of one generated shape.
struct Shaped {
    Shaped(GraphShape shape, int nodes) : graph(Testing::Generate(memory, shape, nodes, 11), &memory.pool)
    {
        InstallClient::BuildDependenciesFrom(graph, graph.root);
    }
    MemoryGraph memory;
    ComponentGraph graph;
};

// A chain root -> c1 -> ... -> cN of required edges, every component with
// its own install condition on the variable "Wanted".
struct ConditionChain {
    explicit ConditionChain(int components)
    {
        QStringList lines{"P(product): c1 req"};
        for (int i = 1; i < components; ++i) {
            lines.append(QString("c%1: c%2 req").arg(i).arg(i + 1));
        }
        memory = std::make_unique<MemoryGraph>(lines.join('\n'));
        DataModel::InstallationCondition condition;
        condition.SetExpression("[Wanted] == 'yes'");
        for (int i = 1; i <= components; ++i) {
            memory->Manifest(QString("c%1").arg(i)).SetInstallationCondition(condition);
        }
        graph = std::make_unique<ComponentGraph>(memory->Graph());
        InstallClient::BuildDependenciesFrom(*graph, graph->root);
        InstallClient::Select(*graph, graph->root, false);
    }
    void Filter(const char* wanted)
    {
        memory->packageVariables->SetVariable("Wanted", wanted);
        InstallClient::PreRequisitesFilter(graph.get(), &variables, Core::InstallMode::Install,
                                           DataModel::PreRequisiteSequence::installCondition, {}, nullptr)
            .Execute();
    }
    std::unique_ptr<MemoryGraph> memory;
    std::unique_ptr<ComponentGraph> graph;
    MetaVariables::MetaVariablesManager variables;
};

// A product recommending every member of one mutually exclusive group.
struct ExclusiveGroup {
    explicit ExclusiveGroup(int members) : graph(memory.AddComponent("root"), &memory.pool)
    {
        graph.root->GetManifest()->SetType(DataModel::ManifestType::product);
        for (int i = 1; i <= members; ++i) {
            ComponentNode* node = memory.AddComponent(QString("c%1").arg(i));
            node->GetManifest()->SetMutuallyExclusiveGroup("group");
            memory.AddDependency(graph.root, node->GetManifest()->GetId(), DataModel::DependencyType::recommended);
        }
        InstallClient::BuildDependenciesFrom(graph, graph.root);
        memory.LinkMutuallyExclusiveGroups();
    }
    MemoryGraph memory;
    ComponentGraph graph;
};

void BareWalk(benchmark::State& state, ComponentGraph& graph)
{
    qint64 visited = 0;
    for (auto _ : state) {
        InstallClient::DFS(graph.root, [&](ComponentNode*) { ++visited; });
        InstallClient::ResetNodesFlags(*graph.pool);
    }
    benchmark::DoNotOptimize(visited);
    state.counters["nodes"] = double(graph.pool->GetCount());
}

void Register(const std::string& ours, const std::string& reference,
              const std::function<void(benchmark::State&)>& work, const std::function<void(benchmark::State&)>& walk)
{
    benchmark::RegisterBenchmark(ours.c_str(), work)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark(reference.c_str(), walk)->Unit(benchmark::kMillisecond)->UseRealTime();
    Bench::Comparisons().push_back({ours, reference, 0.0});
}

void ChainGiveBack(benchmark::State& state, int components)
{
    EnsureApplication();
    const LogOff off;
    ConditionChain chain(components);
    for (auto _ : state) {
        state.PauseTiming();
        chain.Filter("no");
        state.ResumeTiming();
        chain.Filter("yes");
    }
    if (!chain.memory->Node(QString("c%1").arg(components))->IsSelected()) {
        state.SkipWithError("the chain was not given back");
    }
    state.counters["nodes"] = double(components + 1);
}

void SizeFilterFirstRun(benchmark::State& state, int nodes)
{
    const LogOff off;
    Shaped star(GraphShape::star, nodes);
    InstallClient::Select(star.graph, star.graph.root, false);
    qint64 peak = 0;
    for (auto _ : state) {
        InstallClient::SizeFilter filter(&star.graph, Core::InstallMode::Install, {}, {}, {}, {}, {}, nullptr);
        state.PauseTiming();
        const qint64 before = heapInUse.load();
        heapPeak.store(before);
        state.ResumeTiming();
        filter.Execute();
        state.PauseTiming();
        peak = std::max(peak, heapPeak.load() - before);
        state.ResumeTiming();
    }
    state.counters["peak bytes"] = double(peak);
    state.counters["nodes"] = double(nodes);
}

void GroupDefaultSelection(benchmark::State& state, int members)
{
    const LogOff off;
    for (auto _ : state) {
        state.PauseTiming();
        auto group = std::make_unique<ExclusiveGroup>(members);
        state.ResumeTiming();
        InstallClient::DefaultSelectionFilter(&group->graph).Execute();
        state.PauseTiming();
        group.reset();
        state.ResumeTiming();
    }
    state.counters["nodes"] = double(members + 1);
}

void SelectorSelectAll(benchmark::State& state, GraphShape shape, int nodes)
{
    const LogOff off;
    Shaped shaped(shape, nodes);
    InstallClient::ComponentSelector selector;
    for (auto _ : state) {
        state.PauseTiming();
        InstallClient::Deselect(shaped.graph, shaped.graph.root);
        state.ResumeTiming();
        selector.SelectAll(&shaped.graph, true);
    }
    state.counters["nodes"] = double(nodes);
}

void SelectorDeselectLeaf(benchmark::State& state, GraphShape shape, int nodes)
{
    const LogOff off;
    Shaped shaped(shape, nodes);
    InstallClient::ComponentSelector selector;
    ComponentNode* leaf = shaped.memory.Node(QString("c%1").arg(nodes - 1));
    InstallClient::ObjectIndex key = leaf->GetIndex();
    const InstallClient::Index index{key.id, key.version, key.language};
    for (auto _ : state) {
        state.PauseTiming();
        InstallClient::Select(shaped.graph, shaped.graph.root, false);
        state.ResumeTiming();
        selector.Deselect(&shaped.graph, index);
    }
    state.counters["nodes"] = double(nodes);
}

// A product that recommends `members` visible components, all selected.
struct RecommendingStar {
    explicit RecommendingStar(int members) : graph(memory.AddComponent("root"), &memory.pool)
    {
        graph.root->GetManifest()->SetType(DataModel::ManifestType::product);
        for (int i = 1; i <= members; ++i) {
            ComponentNode* node = memory.AddComponent(QString("c%1").arg(i));
            memory.AddDependency(graph.root, node->GetManifest()->GetId(), DataModel::DependencyType::recommended,
                                 1);
        }
        InstallClient::BuildDependenciesFrom(graph, graph.root);
        InstallClient::Select(graph, graph.root, false);
    }
    MemoryGraph memory;
    ComponentGraph graph;
};

// One toggle per iteration: out, then back in; the graph ends as it began.
void SelectorToggle(benchmark::State& state, ComponentGraph& graph, ComponentNode* node)
{
    InstallClient::ComponentSelector selector;
    InstallClient::ObjectIndex key = node->GetIndex();
    const InstallClient::Index index{key.id, key.version, key.language};
    for (auto _ : state) {
        selector.Deselect(&graph, index);
        selector.Select(&graph, index, {});
    }
    if (!node->IsSelected() || !graph.root->IsSelected()) {
        state.SkipWithError("the component was not selected again");
    }
}

const bool registered = [] {
    for (int components : {1000, 8000}) {
        const std::string suffix = "/condition_chain/" + std::to_string(components);
        Register(
            "GiveBack" + suffix, "BareWalk" + suffix,
            [components](benchmark::State& state) { ChainGiveBack(state, components); },
            [components](benchmark::State& state) {
                ConditionChain chain(components);
                BareWalk(state, *chain.graph);
            });
    }
    Register(
        "SizeFilter/first/star/40000/peak", "BareWalk/star/40000",
        [](benchmark::State& state) { SizeFilterFirstRun(state, 40000); },
        [](benchmark::State& state) {
            Shaped star(GraphShape::star, 40000);
            BareWalk(state, star.graph);
        });
    Register(
        "DefaultSelection/exclusive_group/2000", "BareWalk/exclusive_group/2000",
        [](benchmark::State& state) { GroupDefaultSelection(state, 2000); },
        [](benchmark::State& state) {
            ExclusiveGroup group(2000);
            BareWalk(state, group.graph);
        });
    for (GraphShape shape : {GraphShape::chain, GraphShape::lattice, GraphShape::random}) {
        for (int nodes : {1000, 10000}) {
            const std::string suffix = std::string("/") + Testing::ShapeName(shape) + "/" + std::to_string(nodes);
            const auto walk = [shape, nodes](benchmark::State& state) {
                Shaped shaped(shape, nodes);
                BareWalk(state, shaped.graph);
            };
            Register(
                "ComponentSelector/SelectAll" + suffix, "BareWalk/selector" + suffix,
                [shape, nodes](benchmark::State& state) { SelectorSelectAll(state, shape, nodes); }, walk);
            Register(
                "ComponentSelector/DeselectLeaf" + suffix, "BareWalk/selector_leaf" + suffix,
                [shape, nodes](benchmark::State& state) { SelectorDeselectLeaf(state, shape, nodes); }, walk);
            Register(
                "ComponentSelector/ToggleLeaf" + suffix, "BareWalk/selector_toggle" + suffix,
                [shape, nodes](benchmark::State& state) {
                    const LogOff off;
                    Shaped shaped(shape, nodes);
                    InstallClient::Select(shaped.graph, shaped.graph.root, false);
                    SelectorToggle(state, shaped.graph, shaped.memory.Node(QString("c%1").arg(nodes - 1)));
                    state.counters["nodes"] = double(nodes);
                },
                walk);
        }
    }
    for (int members : {1000, 10000}) {
        const std::string suffix = "/recommending_star/" + std::to_string(members);
        Register(
            "ComponentSelector/ToggleOne" + suffix, "BareWalk/selector_toggle" + suffix,
            [members](benchmark::State& state) {
                const LogOff off;
                RecommendingStar star(members);
                SelectorToggle(state, star.graph, star.memory.Node(QString("c%1").arg(members / 2)));
                state.counters["nodes"] = double(members + 1);
            },
            [members](benchmark::State& state) {
                RecommendingStar star(members);
                BareWalk(state, star.graph);
            });
    }
    return true;
}();

} // namespace
