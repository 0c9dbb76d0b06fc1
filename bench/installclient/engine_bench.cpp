// The component graph's work over generated graphs (star, chain, lattice 50
// wide, random DAG of out-degree 4), each run twice in the same run: with
// logging off and with the main log at debug level flushed after every line,
// as the programs run. The ratio of each pair shows what the log lines cost;
// the installed filter is compared with the bare database queries instead;
// "time/node" is the time per node of the graph (in seconds, with the usual
// prefixes) and "log bytes/node" what the log grew by per node.
#include "bench/support/comparison.h"
#include "core/log/log.h"
#include "database/db/cache_database.h"
#include "installclient/engine/dependency_builder.h"
#include "installclient/engine/filters/default_selection_filter.h"
#include "installclient/engine/filters/installed_filter.h"
#include "installclient/engine/graph_state.h"
#include "installclient/engine/graph_walk.h"
#include "installclient/engine/selection.h"
#include "tests/support/graph_generator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <memory>

namespace {

using namespace ZolvaInstaller;
using Core::Log;
using InstallClient::ComponentGraph;
using Testing::GraphShape;
using Testing::MemoryGraph;

// The main log in a private folder at debug level, flushed per line, or no
// logging at all.
class BenchLog {
public:
    explicit BenchLog(bool logged) : logged(logged), path(QDir(folder.path()).filePath("bench.log"))
    {
        if (logged) {
            Log::OpenLogFile(path, false, false);
            Log::SetDebugLogLevel(true);
        } else {
            Log::SetOffLogLevel(true);
        }
    }
    ~BenchLog()
    {
        if (logged) {
            Log::CloseLogFile(false);
        }
        Log::SetOffLogLevel(false);
    }
    qint64 Size() const { return logged ? QFileInfo(path).size() : 0; }
    // Empties the file once it is large.
    void Trim()
    {
        if (Size() > (64 << 20)) {
            QFile::resize(path, 0);
        }
    }

private:
    bool logged;
    QTemporaryDir folder;
    QString path;
};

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

void Report(benchmark::State& state, int nodes, qint64 logBytes)
{
    const double total = double(nodes) * double(state.iterations());
    state.counters["time/node"] = benchmark::Counter(total, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["log bytes/node"] = benchmark::Counter(double(logBytes) / total);
}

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

// Registers a logged and an unlogged run of one case and their comparison.
void RegisterPair(const std::string& name, const std::function<void(benchmark::State&, bool)>& run)
{
    const std::string logged = name + "/log_debug_flushed";
    const std::string off = name + "/log_off";
    benchmark::RegisterBenchmark(logged.c_str(), [run](benchmark::State& state) { run(state, true); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(off.c_str(), [run](benchmark::State& state) { run(state, false); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    Bench::Comparisons().push_back({logged, off, 0.0});
}

// A cache database of `rows` component rows in which every node of the
// generated graph with an even number ("c2", "c4", ...) is installed under
// the root product, in a folder without id as the generated manifests have
// it; the other rows belong to components outside the graph (more rows
// when half the nodes need more). Written by the sqlite3 shell in one
// transaction after the schema was made by our own code.
class InstalledDatabase {
public:
    InstalledDatabase(int nodes, int rows) : path(QDir(folder.path()).filePath("stowkeeper.db"))
    {
        {
            StowkeeperCommon::DB::CacheDatabase schema(path, Core::Database::OpenMode::ReadWrite);
            schema.Open();
        }
        const int installed = (nodes - 1) / 2;
        const int filler = std::max(0, rows - installed - 1);
        const QString sql = QString(R"(BEGIN;
INSERT INTO install_dir (id, path) VALUES ('/opt/bench', '/opt/bench');
INSERT INTO package (id, version, installer_id, installer_cache_path, download_cache_path)
  VALUES ('bench.package', '1', 'bench.installer', '/var/cache/bench', '/var/cache/bench/downloads');
INSERT INTO component (id, version, language, type) VALUES ('root', '1', '', 'product');
WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 2 FROM n WHERE i + 2 < %1)
  INSERT INTO component (id, version, language, type) SELECT 'c' || i, '1', '', 'component' FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2)
  INSERT INTO component (id, version, language, type) SELECT 'other' || i, '1', '', 'component' FROM n WHERE %2 > 0;
INSERT INTO component_owner (component, product, install_dir, package)
  SELECT record_id, CASE WHEN id = 'root' THEN NULL ELSE (SELECT record_id FROM component WHERE id = 'root') END, 1, 1
  FROM component;
COMMIT;
)")
                                .arg(nodes)
                                .arg(filler);
        QProcess shell;
        shell.start("sqlite3", {"-batch", path});
        shell.write(sql.toUtf8());
        shell.closeWriteChannel();
        if (!shell.waitForFinished(120000) || shell.exitCode() != 0) {
            qFatal("sqlite3 failed: %s", shell.readAllStandardError().constData());
        }
        database = std::make_unique<StowkeeperCommon::DB::CacheDatabase>(path, Core::Database::OpenMode::Read);
    }

    QTemporaryDir folder;
    QString path;
    std::unique_ptr<StowkeeperCommon::DB::CacheDatabase> database;
};

// One database per size, made on first use and kept for the run.
StowkeeperCommon::DB::CacheDatabase& DatabaseFor(int nodes, int rows)
{
    static std::map<std::pair<int, int>, std::unique_ptr<InstalledDatabase>> made;
    std::unique_ptr<InstalledDatabase>& entry = made[{nodes, rows}];
    if (!entry) {
        entry = std::make_unique<InstalledDatabase>(nodes, rows);
    }
    return *entry->database;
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
            InstallClient::InstalledFilter(&package->graph, Core::InstallMode::Modify, &database, nullptr).Execute();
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
