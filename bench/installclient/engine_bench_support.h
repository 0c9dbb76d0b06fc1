#pragma once

// What the engine's benchmarks share: the main log on or off, the per-node
// counters, the registration of a logged and an unlogged run as a pair and
// cache databases with half of a generated graph installed.

#include "database/db/cache_database.h"

#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

namespace ZolvaInstaller::Bench {

// The main log in a private folder at debug level, flushed per line, or no
// logging at all.
class BenchLog {
public:
    explicit BenchLog(bool logged);
    ~BenchLog();
    qint64 Size() const;
    // Empties the file once it is large.
    void Trim();

private:
    bool logged;
    QTemporaryDir folder;
    QString path;
};

// "time/node" (the time per node of the graph, in seconds with the usual
// prefixes) and "log bytes/node".
void Report(benchmark::State& state, int nodes, qint64 logBytes);

// Registers a logged and an unlogged run of one case and their comparison.
void RegisterPair(const std::string& name, const std::function<void(benchmark::State&, bool)>& run);

// A cache database of `rows` component rows in which every node of a
// generated graph of `nodes` nodes with an even number ("c2", "c4", ...) is
// installed under the root product in "/opt/bench"; made on first use and
// kept for the run.
StowkeeperCommon::DB::CacheDatabase& DatabaseFor(int nodes, int rows);

} // namespace ZolvaInstaller::Bench
