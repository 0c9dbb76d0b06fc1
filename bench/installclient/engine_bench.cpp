// The component graph's work over generated graphs (star, chain, lattice 50
// wide, random DAG of out-degree 4), each run twice in the same run: with
// logging off and with the main log at debug level flushed after every line,
// as the programs run. The ratio of each pair shows what the log lines cost;
// the installed filter is compared with the bare database queries instead;
// "time/node" is the time per node of the graph (in seconds, with the usual
// prefixes) and "log bytes/node" what the log grew by per node.
#include "bench/installclient/engine_bench_support.h"
#include "bench/support/comparison.h"
#include "database/db/cache_database.h"
#include "installclient/engine/dependency_builder.h"
#include "installclient/engine/filters/default_selection_filter.h"
#include "installclient/engine/filters/installed_filter.h"
#include "installclient/engine/graph_state.h"
#include "installclient/engine/graph_walk.h"
#include "installclient/engine/selection.h"
#include "tests/support/graph_generator.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

using namespace ZolvaInstaller;
using Bench::BenchLog;
using Bench::DatabaseFor;
using Bench::RegisterPair;
using Bench::Report;
using InstallClient::ComponentGraph;
using Testing::GraphShape;
using Testing::MemoryGraph;

// Graphs beyond the generated shapes.
enum class Special {
    none,
    fanIn,          // the root requires every one of N-2 parents, each of which requires one shared node
    exclusiveGroup, // the root recommends N-1 members of one mutually exclusive group
};

// A generated package whose graph is not built yet.
struct Package {
    Package(GraphShape shape, int nodes) : graph(Testing::Generate(memory, shape, nodes, 11), &memory.pool) {}
    Package(Special special, int nodes) : graph(memory.AddComponent("root"), &memory.pool)
    {
        using DataModel::DependencyType;
        graph.root->GetManifest()->SetType(DataModel::ManifestType::product);
        if (special == Special::fanIn) {
            memory.AddComponent("shared");
        }
        for (int i = 1; i < nodes - (special == Special::fanIn ? 1 : 0); ++i) {
            InstallClient::ComponentNode* node = memory.AddComponent(QString("c%1").arg(i));
            if (special == Special::fanIn) {
                memory.AddDependency(graph.root, node->GetManifest()->GetId(), DependencyType::required);
                memory.AddDependency(node, "shared", DependencyType::required);
            } else {
                node->GetManifest()->SetMutuallyExclusiveGroup("group");
                memory.AddDependency(graph.root, node->GetManifest()->GetId(), DependencyType::recommended);
            }
        }
    }
    MemoryGraph memory;
    ComponentGraph graph;
};

// Times `work` on a freshly generated package per iteration; `prepare`
// runs untimed before it.
template <class Shape>
void RunOnFreshPackages(benchmark::State& state, Shape shape, int nodes, bool logged,
                        const std::function<void(Package&)>& prepare, const std::function<void(Package&)>& work)
{
    BenchLog log(logged);
    qint64 logBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        log.Trim();
        auto package = std::make_unique<Package>(shape, nodes);
        prepare(*package);
        const qint64 before = log.Size();
        state.ResumeTiming();
        work(*package);
        state.PauseTiming();
        logBytes += log.Size() - before;
        package.reset();
        state.ResumeTiming();
    }
    Report(state, nodes, logBytes);
}

const GraphShape shapes[] = {GraphShape::star, GraphShape::chain, GraphShape::lattice, GraphShape::random};
const int sizes[] = {100, 1000, 5000, 10000};

void Build(Package& package)
{
    InstallClient::BuildDependenciesFrom(package.graph, package.graph.root);
    package.memory.LinkMutuallyExclusiveGroups();
}

void BuildAndSelect(Package& package)
{
    Build(package);
    InstallClient::Select(package.graph, package.graph.root, false);
}

void DefaultSelection(Package& package)
{
    InstallClient::DefaultSelectionFilter(&package.graph).Execute();
}

void DeselectRoot(Package& package)
{
    InstallClient::Deselect(package.graph, package.graph.root);
}

// The last node has no children in every shape.
void DeselectLeaf(Package& package)
{
    const qint64 count = package.memory.pool.GetCount();
    InstallClient::Deselect(package.graph, package.memory.Node(count > 1 ? QString("c%1").arg(count - 1) : "root"));
}

void DeselectShared(Package& package)
{
    InstallClient::Deselect(package.graph, package.memory.Node("shared"));
}

// The installed filter in modify mode, with its database queries per node
// ("queries/node"), against the reference: the same database asked the
// same question once per node of the graph and nothing else.
void RunInstalledFilter(benchmark::State& state, GraphShape shape, int nodes, int rows, bool reference)
{
    StowkeeperCommon::DB::CacheDatabase& database = DatabaseFor(nodes, rows);
    BenchLog log(false);
    const qint64 queriesBefore = InstallClient::ThreadWalkCounters().databaseQueries;
    qint64 queries = 0;
    qint64 installed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto package = std::make_unique<Package>(shape, nodes);
        Build(*package);
        QList<InstallClient::ComponentNode*> reached;
        if (reference) {
            InstallClient::DFS(package->graph.root, [&](InstallClient::ComponentNode* node) { reached.append(node); });
            InstallClient::ResetNodesFlags(package->memory.pool);
        }
        state.ResumeTiming();
        if (reference) {
            for (InstallClient::ComponentNode* node : reached) {
                const DataModel::UnifiedPackageManifest* manifest = node->GetManifest();
                const bool isRoot = node == package->graph.root;
                benchmark::DoNotOptimize(
                    database.GetComponentStates(manifest->GetId(), manifest->GetVersion().ToString(),
                                                manifest->GetLanguage(), isRoot ? "" : "root", isRoot ? "" : "1", ""));
            }
            queries += reached.size();
        } else {
            InstallClient::InstalledFilter(&package->graph, Core::InstallMode::Modify, &database).Execute();
        }
        state.PauseTiming();
        package->memory.pool.Traverse([&](InstallClient::ComponentNode* node) { installed += node->IsInstalled(); });
        package.reset();
        state.ResumeTiming();
    }
    if (!reference) {
        queries = InstallClient::ThreadWalkCounters().databaseQueries - queriesBefore;
    }
    Report(state, nodes, 0);
    const double total = double(nodes) * double(state.iterations());
    state.counters["queries/node"] = benchmark::Counter(double(queries) / total);
    if (!reference) {
        state.counters["installed share"] = benchmark::Counter(double(installed) / total);
    }
}

const bool registered = [] {
    for (GraphShape shape : shapes) {
        for (int nodes : sizes) {
            RegisterPair(std::string("BuildGraph/") + Testing::ShapeName(shape) + "/" + std::to_string(nodes),
                         [shape, nodes](benchmark::State& state, bool logged) {
                             RunOnFreshPackages(
                                 state, shape, nodes, logged, [](Package&) {}, Build);
                         });
        }
        for (int nodes : {1000, 10000}) {
            const std::string suffix = std::string("/") + Testing::ShapeName(shape) + "/" + std::to_string(nodes);
            const std::pair<const char*, void (*)(Package&)> selections[] = {
                {"DefaultSelection", DefaultSelection}, {"DeselectRoot", DeselectRoot}, {"DeselectLeaf", DeselectLeaf}};
            for (const auto& [name, work] : selections) {
                const bool fresh = work == DefaultSelection;
                RegisterPair(name + suffix, [shape, nodes, work, fresh](benchmark::State& state, bool logged) {
                    RunOnFreshPackages(state, shape, nodes, logged, fresh ? Build : BuildAndSelect, work);
                });
            }
        }
        RegisterPair(std::string("DumpGraphState/") + Testing::ShapeName(shape) + "/10000",
                     [shape](benchmark::State& state, bool logged) {
                         RunOnFreshPackages(state, shape, 10000, logged, Build, [](Package& package) {
                             InstallClient::DumpGraphState(&package.graph, false);
                         });
                     });
    }
    RegisterPair("DefaultSelection/fan_in/10000", [](benchmark::State& state, bool logged) {
        RunOnFreshPackages(state, Special::fanIn, 10000, logged, Build, DefaultSelection);
    });
    RegisterPair("DeselectShared/fan_in/10000", [](benchmark::State& state, bool logged) {
        RunOnFreshPackages(state, Special::fanIn, 10000, logged, BuildAndSelect, DeselectShared);
    });
    for (GraphShape shape : shapes) {
        for (int nodes : {1000, 10000}) {
            for (int rows : {1000, 50000}) {
                const std::string name = std::string("InstalledFilter/") + Testing::ShapeName(shape) + "/" +
                                         std::to_string(nodes) + "/rows_" + std::to_string(rows);
                const std::string reference = name + "/reference_queries_only";
                benchmark::RegisterBenchmark(
                    name.c_str(),
                    [=](benchmark::State& state) { RunInstalledFilter(state, shape, nodes, rows, false); })
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
                benchmark::RegisterBenchmark(
                    reference.c_str(),
                    [=](benchmark::State& state) { RunInstalledFilter(state, shape, nodes, rows, true); })
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
                Bench::Comparisons().push_back({name, reference, 0.0});
            }
        }
    }
    RegisterPair("DefaultSelection/exclusive_group/1000", [](benchmark::State& state, bool logged) {
        RunOnFreshPackages(state, Special::exclusiveGroup, 1000, logged, Build, DefaultSelection);
    });
    return true;
}();

} // namespace
