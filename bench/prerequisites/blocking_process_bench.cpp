// The blocking-process entries of one processor run: 1, 10 and 50 entries,
// over the real process list of /proc and over a given table of 1000
// programs, first with each entry listing the running programs itself (the
// reference), then with one list per run shared by all its entries. The
// "per_entry" counter is the time per entry; the ratio printed at the end is
// shared / fresh.
#include "bench/support/comparison.h"
#include "core/log/log.h"
#include "core/utils/single_instance.h"
#include "metavariables/meta_variables_manager.h"
#include "prerequisites/prerequisite_processor.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::PreRequisiteManager;

enum class Source { proc, table };

QList<Core::Platform::RunningProcess> Table()
{
    QList<Core::Platform::RunningProcess> table;
    for (int pid = 1; pid <= 1000; ++pid) {
        table.append({pid, QString("/opt/vendor%1/app%2/bin/program-%3").arg(pid % 17).arg(pid % 101).arg(pid)});
    }
    return table;
}

DataModel::PreRequisites Block(int entries)
{
    DataModel::PreRequisites block;
    for (int i = 0; i < entries; ++i) {
        DataModel::BlockingProcess entry;
        // Names that run nowhere: every program of the list is looked at.
        entry.SetName(QString("zolva-bench-absent-%1").arg(i));
        entry.SetPath(i % 2 ? QString("/opt/vendor%1").arg(i % 17) : QString());
        block.PushBackBlockingProcess(entry);
    }
    return block;
}

void RunBlockingEntries(benchmark::State& state, Source source, int entries, bool shared)
{
    Core::Log::SetOffLogLevel(true);
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    Core::Utils::SingleInstance lock(".installer_lock_file");
    PreRequisiteEnvironment environment;
    environment.installerLock = &lock;
    environment.shareProcessList = shared;
    if (source == Source::table) {
        const QList<Core::Platform::RunningProcess> table = Table();
        environment.processes = [table] { return table; };
    }
    const DataModel::PreRequisites block = Block(entries);
    MetaVariables::MetaVariablesManager variables;
    for (auto _ : state) {
        const ExecutedPrerequisites results = PreRequisiteProcessor::ExecutePreRequisites(
            block, {}, variables, Core::InstallMode::Install, DataModel::PreRequisiteSequence::beforeInstall, {},
            environment);
        if (results.size() != entries + 2) {
            state.SkipWithError("an entry is missing");
            break;
        }
        benchmark::DoNotOptimize(results);
    }
    state.counters["per_entry"] = benchmark::Counter(double(entries) * double(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Core::Log::SetOffLogLevel(false);
}

// Sharing pays where listing costs: over /proc the aim is below 1 from 10
// entries on; a given table costs nothing to list, so there it only shows
// that sharing adds nothing.
#define ZOLVA_BLOCKING_PAIR(source, entries, goal)                                                                     \
    BENCHMARK_CAPTURE(RunBlockingEntries, source##_fresh_##entries, Source::source, entries, false)                    \
        ->Unit(benchmark::kMicrosecond);                                                                               \
    BENCHMARK_CAPTURE(RunBlockingEntries, source##_shared_##entries, Source::source, entries, true)                    \
        ->Unit(benchmark::kMicrosecond);                                                                               \
    ZOLVA_COMPARE("RunBlockingEntries/" #source "_shared_" #entries, "RunBlockingEntries/" #source "_fresh_" #entries, \
                  goal)

ZOLVA_BLOCKING_PAIR(proc, 1, 0.0);
ZOLVA_BLOCKING_PAIR(proc, 10, 1.0);
ZOLVA_BLOCKING_PAIR(proc, 50, 1.0);
ZOLVA_BLOCKING_PAIR(table, 1, 0.0);
ZOLVA_BLOCKING_PAIR(table, 10, 0.0);
ZOLVA_BLOCKING_PAIR(table, 50, 0.0);

} // namespace
