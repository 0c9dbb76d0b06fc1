// Template expansion through a chain of managers: a text with 50 references,
// each defined at the root of a chain 20 managers deep and read from its
// leaf, and a reference whose value nests 20 references deep. Each runs with
// the main log open at its default level (info: every line is written and
// flushed to the file) and with logging off, in the same run, so the ratio
// shows what the log lines cost. A third run keeps the log open but lets the
// library buffer info lines (flushing only warnings), to show how much of
// the logged time is the flush of every line. "resolutions" counts the
// references replaced per second.
#include "bench/support/comparison.h"
#include "core/log/log.h"
#include "metavariables/meta_variables_manager.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

namespace {

using ZolvaInstaller::Core::Log;
using ZolvaInstaller::MetaVariables::MetaVariablesManager;

constexpr int kReferences = 50;
constexpr int kDepth = 20;

struct Chain {
    std::shared_ptr<MetaVariablesManager> root = std::make_shared<MetaVariablesManager>();
    std::shared_ptr<MetaVariablesManager> leaf;
    QString text;
    int resolutions = 0;
};

// The variables live in the root; the leaf is kDepth managers below it.
std::shared_ptr<MetaVariablesManager> Leaf(const std::shared_ptr<MetaVariablesManager>& root)
{
    std::shared_ptr<MetaVariablesManager> manager = root;
    for (int level = 1; level < kDepth; ++level) {
        manager = std::make_shared<MetaVariablesManager>(manager);
    }
    return manager;
}

Chain WideText()
{
    Chain chain;
    for (int i = 0; i < kReferences; ++i) {
        chain.root->SetVariable(QString("Var%1").arg(i), QString("value-%1").arg(i));
        chain.text += QString("/[Var%1]").arg(i);
    }
    chain.leaf = Leaf(chain.root);
    chain.resolutions = kReferences;
    return chain;
}

Chain DeepValue()
{
    Chain chain;
    for (int i = 0; i < kDepth; ++i) {
        chain.root->SetVariable(QString("Level%1").arg(i),
                                i + 1 < kDepth ? QString("%1/[Level%2]").arg(i).arg(i + 1) : QString("end"));
    }
    chain.leaf = Leaf(chain.root);
    chain.text = "[Level0]";
    chain.resolutions = kDepth;
    return chain;
}

// The main log, open at info level in a private folder, emptied now and then
// so that long runs do not fill the disk.
class OpenLog {
public:
    OpenLog() : path(QDir(folder.path()).filePath("bench.log"))
    {
        Log::SetOffLogLevel(false);
        Log::OpenLogFile(path, false, false);
    }
    ~OpenLog() { Log::CloseLogFile(false); }
    void Empty() { QFile::resize(path, 0); }

private:
    QTemporaryDir folder;
    QString path;
};

enum class Logging { written, buffered, off };

void Expand(benchmark::State& state, Chain chain, Logging logging)
{
    std::unique_ptr<OpenLog> log;
    if (logging == Logging::off) {
        Log::SetOffLogLevel(true);
    } else {
        log = std::make_unique<OpenLog>();
        if (logging == Logging::buffered) {
            spdlog::flush_on(spdlog::level::warn);
        }
    }
    bool ok = false;
    std::int64_t rounds = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(chain.leaf->ResolveAllNames(chain.text, ok));
        if (log && ++rounds % 256 == 0) {
            state.PauseTiming();
            log->Empty();
            state.ResumeTiming();
        }
    }
    if (!ok) {
        state.SkipWithError("the text did not resolve");
    }
    state.counters["resolutions"] =
        benchmark::Counter(double(chain.resolutions) * double(state.iterations()), benchmark::Counter::kIsRate);
    // Back to the facade's own level and flushing.
    Log::SetOffLogLevel(false);
}

void BM_WideTextLogged(benchmark::State& state)
{
    Expand(state, WideText(), Logging::written);
}
void BM_WideTextLogBuffered(benchmark::State& state)
{
    Expand(state, WideText(), Logging::buffered);
}
void BM_WideTextLogOff(benchmark::State& state)
{
    Expand(state, WideText(), Logging::off);
}
void BM_DeepValueLogged(benchmark::State& state)
{
    Expand(state, DeepValue(), Logging::written);
}
void BM_DeepValueLogBuffered(benchmark::State& state)
{
    Expand(state, DeepValue(), Logging::buffered);
}
void BM_DeepValueLogOff(benchmark::State& state)
{
    Expand(state, DeepValue(), Logging::off);
}

BENCHMARK(BM_WideTextLogged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WideTextLogBuffered)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WideTextLogOff)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeepValueLogged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeepValueLogBuffered)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeepValueLogOff)->Unit(benchmark::kMicrosecond);

// The aim: the log costs no more than the expansion itself.
ZOLVA_COMPARE("BM_WideTextLogged", "BM_WideTextLogOff", 2.0);
ZOLVA_COMPARE("BM_WideTextLogBuffered", "BM_WideTextLogOff", 2.0);
ZOLVA_COMPARE("BM_WideTextLogged", "BM_WideTextLogBuffered", 0.0);
ZOLVA_COMPARE("BM_DeepValueLogged", "BM_DeepValueLogOff", 2.0);
ZOLVA_COMPARE("BM_DeepValueLogBuffered", "BM_DeepValueLogOff", 2.0);

} // namespace
