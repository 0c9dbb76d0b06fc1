// The size filter and the whole install pipeline over generated graphs
// (star, chain, lattice, random), each with logging off and with the main
// log at debug level flushed per line.
//
// Size filter: every node carries two payloads, a plain one of 5 bytes and
// one of 3 bytes to be cached; an even-numbered node finds its plain payload
// in the download folder, an odd one its cached payload in the unified
// cache (real files in temporary folders, made once per graph size).
// Measured: a fresh filter's first run, the rerun of a kept filter after a
// leaf was deselected, and the folder sizes (everything counted afresh). The
// first run with the log off is compared with the bare file lookups: the
// same files inspected the same way and nothing else. "lookups/node" counts
// the files the filter inspected per node.
//
// Install pipeline: its eleven filters over N nodes against a cache database
// of M rows in which half of the nodes are installed.
#include "bench/installclient/engine_bench_support.h"
#include "bench/support/comparison.h"
#include "core/core_constants.h"
#include "core/io/join_path.h"
#include "core/utils/signature_check.h"
#include "installclient/engine/dependency_builder.h"
#include "installclient/engine/filters/package_filter_action.h"
#include "installclient/engine/filters/size_filter.h"
#include "installclient/engine/graph_walk.h"
#include "installclient/engine/selection.h"
#include "installclient/package/package.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/support/graph_generator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

using namespace ZolvaInstaller;
using Bench::BenchLog;
using Bench::RegisterPair;
using Bench::Report;
using Core::IO::JoinPath;
using InstallClient::ComponentGraph;
using InstallClient::ComponentNode;
using Testing::GraphShape;

const QString plainPayload = "plain.bin";
const QString cachedPayload = "cached.bin";

// The folders of one graph size with the payloads that are there already.
struct SizeFolders {
    explicit SizeFolders(int nodes)
    {
        for (const QString& folder : {download, unified, installerCache, package}) {
            QDir().mkpath(folder);
        }
        Write(JoinPath(package, Core::packageManifestFileName), QByteArray(100, 'p'));
        for (int i = 1; i < nodes; ++i) {
            const QString objectId = QString("c%1,v=1").arg(i);
            if (i % 2 == 0) {
                Write(JoinPath(download, objectId, plainPayload), "12345");
            } else {
                Write(JoinPath(unified, objectId, cachedPayload), "123");
            }
        }
    }
    static void Write(const QString& path, const QByteArray& content)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
            qFatal("cannot write %s", qPrintable(path));
        }
    }

    QTemporaryDir root;
    QString download = root.filePath("download");
    QString unified = root.filePath("unified");
    QString installerCache = root.filePath("installer-cache");
    QString package = root.filePath("package");
};

SizeFolders& FoldersFor(int nodes)
{
    static std::map<int, std::unique_ptr<SizeFolders>> made;
    std::unique_ptr<SizeFolders>& entry = made[nodes];
    if (!entry) {
        entry = std::make_unique<SizeFolders>(nodes);
    }
    return *entry;
}

// A generated package, built and selected, every node with its payloads
// and the installation folder resolvable.
struct SizedPackage {
    SizedPackage(GraphShape shape, int nodes) : graph(Testing::Generate(memory, shape, nodes, 11), &memory.pool)
    {
        InstallClient::BuildDependenciesFrom(graph, graph.root);
        InstallClient::Select(graph, graph.root, false);
        memory.packageVariables->SetVariable(Core::installDirVariableName, "/opt/bench");
        memory.pool.Traverse([](ComponentNode* node) {
            node->GetManifest()->SetInstallationDirectorySize(1000);
            for (const bool cache : {false, true}) {
                DataModel::Payload payload;
                payload.SetFileName(cache ? cachedPayload : plainPayload);
                payload.SetSize(cache ? 3 : 5);
                payload.SetCache(cache);
                node->GetManifest()->PushBackPayload(payload);
            }
        });
    }
    std::unique_ptr<InstallClient::SizeFilter> Filter(const SizeFolders& folders)
    {
        return std::make_unique<InstallClient::SizeFilter>(&graph, Core::InstallMode::Install, folders.installerCache,
                                                           folders.unified, folders.download, folders.package,
                                                           QList<QString>(), nullptr);
    }

    Testing::MemoryGraph memory;
    ComponentGraph graph;
};

// Every file the size filter inspects for the package, in the order it does.
QStringList LookedUpFiles(SizedPackage& package, const SizeFolders& folders)
{
    QStringList paths;
    const QString manifestCopy = JoinPath(folders.installerCache, Core::packageManifestFileName);
    paths << manifestCopy << Core::Utils::Signature::GetFileName(manifestCopy);
    package.memory.pool.Traverse([&](ComponentNode* node) {
        const QString objectId = node->GetManifest()->GetObjectId();
        for (const QString& folder : {folders.unified, folders.download, folders.installerCache}) {
            const QString copy = JoinPath(folder, objectId, Core::manifestFileName);
            paths << copy << Core::Utils::Signature::GetFileName(copy);
        }
        for (const QString& name : {plainPayload, cachedPayload}) {
            paths << JoinPath(node->GetPayloadDirPath(), name) << JoinPath(folders.unified, objectId, name)
                  << JoinPath(folders.download, objectId, name);
        }
        paths << JoinPath(folders.installerCache, objectId, cachedPayload);
    });
    return paths;
}

enum class SizeRun { first, rerun, folders, reference };

void RunSizeFilter(benchmark::State& state, GraphShape shape, int nodes, SizeRun run, bool logged)
{
    SizeFolders& folders = FoldersFor(nodes);
    BenchLog log(logged);
    qint64 logBytes = 0;
    qint64 lookups = 0;
    for (auto _ : state) {
        state.PauseTiming();
        log.Trim();
        auto package = std::make_unique<SizedPackage>(shape, nodes);
        std::unique_ptr<InstallClient::SizeFilter> filter = package->Filter(folders);
        QStringList paths;
        if (run == SizeRun::reference) {
            paths = LookedUpFiles(*package, folders);
            lookups += paths.size();
        } else if (run != SizeRun::first) {
            filter->Execute();
            if (run == SizeRun::rerun) {
                InstallClient::Deselect(package->graph, package->memory.Node(QString("c%1").arg(nodes - 1)));
            }
        }
        const qint64 logBefore = log.Size();
        const qint64 lookupsBefore = InstallClient::ThreadWalkCounters().fileLookups;
        state.ResumeTiming();
        switch (run) {
        case SizeRun::first:
        case SizeRun::rerun:
            filter->Execute();
            break;
        case SizeRun::folders:
            benchmark::DoNotOptimize(filter->GetInstallationDirectoriesSizes());
            break;
        case SizeRun::reference:
            for (const QString& path : paths) {
                const QFileInfo file(path);
                benchmark::DoNotOptimize(file.isFile() && file.size() == 5);
            }
            break;
        }
        state.PauseTiming();
        logBytes += log.Size() - logBefore;
        lookups += InstallClient::ThreadWalkCounters().fileLookups - lookupsBefore;
        filter.reset();
        package.reset();
        state.ResumeTiming();
    }
    Report(state, nodes, logBytes);
    state.counters["lookups/node"] = benchmark::Counter(double(lookups) / (double(nodes) * state.iterations()));
}

// The install pipeline with a package object (no package files) and the
// root's default folder where the database installed half of the nodes.
void RunInstallPipeline(benchmark::State& state, GraphShape shape, int nodes, int rows, bool logged)
{
    StowkeeperCommon::DB::CacheDatabase& database = Bench::DatabaseFor(nodes, rows);
    const SizeFolders& folders = FoldersFor(nodes);
    BenchLog log(logged);
    qint64 logBytes = 0;
    qint64 installed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        log.Trim();
        auto package = std::make_unique<SizedPackage>(shape, nodes);
        DataModel::InstallationDirectory folder;
        DataModel::RoleDependentData<QString> path;
        path.SetPerMachine("/opt/bench");
        path.SetPerUser("/opt/bench");
        folder.SetMacPath(path);
        package->graph.root->GetManifest()->SetInstallationDirectory(folder);
        auto installer = std::make_shared<MetaVariables::MetaVariablesManager>();
        InstallClient::Package owner(JoinPath(folders.package, Core::packageManifestFileName), installer);
        PreRequisiteManager::ExecutedPrerequisites results;
        InstallClient::InstallFilterAction pipeline(&package->graph, &owner, &database, folders.installerCache,
                                                    folders.unified, folders.download, {}, &results, installer.get());
        const qint64 logBefore = log.Size();
        state.ResumeTiming();
        pipeline.Execute();
        state.PauseTiming();
        logBytes += log.Size() - logBefore;
        package->memory.pool.Traverse([&](ComponentNode* node) { installed += node->IsInstalled(); });
        package.reset();
        state.ResumeTiming();
    }
    Report(state, nodes, logBytes);
    state.counters["installed share"] = benchmark::Counter(double(installed) / (double(nodes) * state.iterations()));
}

const bool registered = [] {
    const GraphShape shapes[] = {GraphShape::star, GraphShape::chain, GraphShape::lattice, GraphShape::random};
    const std::pair<const char*, SizeRun> runs[] = {{"SizeFilter/first", SizeRun::first},
                                                    {"SizeFilter/rerun", SizeRun::rerun},
                                                    {"GetInstallationDirectoriesSizes", SizeRun::folders}};
    for (GraphShape shape : shapes) {
        for (int nodes : {1000, 10000}) {
            const std::string suffix = std::string("/") + Testing::ShapeName(shape) + "/" + std::to_string(nodes);
            for (const auto& [name, run] : runs) {
                RegisterPair(name + suffix, [shape, nodes, run = run](benchmark::State& state, bool logged) {
                    RunSizeFilter(state, shape, nodes, run, logged);
                });
            }
            const std::string first = "SizeFilter/first" + suffix + "/log_off";
            const std::string reference = "SizeFilter/first" + suffix + "/reference_lookups_only";
            benchmark::RegisterBenchmark(
                reference.c_str(),
                [=](benchmark::State& state) { RunSizeFilter(state, shape, nodes, SizeRun::reference, false); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            Bench::Comparisons().push_back({first, reference, 0.0});
        }
    }
    for (GraphShape shape : shapes) {
        for (int nodes : {1000, 10000}) {
            for (int rows : {1000, 50000}) {
                RegisterPair(std::string("InstallPipeline/") + Testing::ShapeName(shape) + "/" + std::to_string(nodes) +
                                 "/rows_" + std::to_string(rows),
                             [=](benchmark::State& state, bool logged) {
                                 RunInstallPipeline(state, shape, nodes, rows, logged);
                             });
            }
        }
    }
    return true;
}();

} // namespace
