/*
 * Lets an engine benchmark run with logging on or off and gives it a populated SQLite cache to
 * read. A BenchLog holds the process-wide log settings for as long as it lives, so two must not
 * overlap; Report turns the size it measured into per-node figures. RegisterPair only queues work:
 * the registered callbacks run later, once per variant. DatabaseFor builds each database on first
 * request, through the application's schema code and then the sqlite3 shell, and afterwards hands
 * out the same read-only connection.
 */
#include "bench/installclient/engine_bench_support.h"

#include "bench/support/comparison.h"
#include "core/log/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <map>
#include <memory>

namespace ZolvaInstaller::Bench {

using Core::Log;

BenchLog::BenchLog(bool logged) : logged(logged), path(QDir(folder.path()).filePath("bench.log"))
{
    if (logged) {
        Log::OpenLogFile(path, false, false);
        Log::SetDebugLogLevel(true);
    } else {
        Log::SetOffLogLevel(true);
    }
}

// The body runs before the members are destroyed, so the log file is closed before its temporary
// folder is removed.
BenchLog::~BenchLog()
{
    if (logged) {
        Log::CloseLogFile(false);
    }
    Log::SetOffLogLevel(false);
}

qint64 BenchLog::Size() const
{
    return logged ? QFileInfo(path).size() : 0;
}

void BenchLog::Trim()
{
    if (Size() > (64 << 20)) {
        QFile::resize(path, 0);
    }
}

// Call it after the timing loop with the bytes of all iterations, since both counters divide by
// nodes times iterations: 1,000 nodes, 10 iterations and 2 s give 200 µs per node.
void Report(benchmark::State& state, int nodes, qint64 logBytes)
{
    const double total = double(nodes) * double(state.iterations());
    state.counters["time/node"] = benchmark::Counter(total, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["log bytes/node"] = benchmark::Counter(double(logBytes) / total);
}

void RegisterPair(const std::string& name, const std::function<void(benchmark::State&, bool)>& run)
{
    const std::string logged = name + "/log_debug_flushed";
    const std::string off = name + "/log_off";
    // The callback is captured by value because the benchmark runs long after this function has
    // returned.
    benchmark::RegisterBenchmark(logged.c_str(), [run](benchmark::State& state) { run(state, true); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(off.c_str(), [run](benchmark::State& state) { run(state, false); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    Comparisons().push_back({logged, off, 0.0});
}

namespace {

// The rows of DatabaseFor (a folder without id, as the generated manifests
// have it; the other rows belong to components outside the graph), written
// by the sqlite3 shell in one transaction after the schema was made by our
// own code.
class InstalledDatabase {
public:
    InstalledDatabase(int nodes, int rows) : path(QDir(folder.path()).filePath("stowkeeper.db"))
    {
        {
            StowkeeperCommon::DB::CacheDatabase schema(path, Core::Database::OpenMode::ReadWrite);
            schema.Open();
        }
        // Nodes besides the root are c1 to c(nodes-1), so 10 nodes give c2, c4, c6 and c8, which
        // is 4. With 100 rows, the root and 95 fillers make up the rest; if rows is too small,
        // filler is 0 and the table exceeds rows.
        const int installed = (nodes - 1) / 2;
        const int filler = std::max(0, rows - installed - 1);
        // The recursive query always yields its first row, so "WHERE %2 > 0" is what keeps out
        // 'other1' when filler is 0. The owner insert comes last because it reads every component
        // row, fillers included.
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
        // End of input makes the shell exit; without it the wait below would run into its
        // two-minute limit.
        shell.closeWriteChannel();
        if (!shell.waitForFinished(120000) || shell.exitCode() != 0) {
            qFatal("sqlite3 failed: %s", shell.readAllStandardError().constData());
        }
        database = std::make_unique<StowkeeperCommon::DB::CacheDatabase>(path, Core::Database::OpenMode::Read);
    }

    // Declared first because path is built from it, and destroyed last, after the connection to
    // the file inside it.
    QTemporaryDir folder;
    QString path;
    std::unique_ptr<StowkeeperCommon::DB::CacheDatabase> database;
};

} // namespace

StowkeeperCommon::DB::CacheDatabase& DatabaseFor(int nodes, int rows)
{
    static std::map<std::pair<int, int>, std::unique_ptr<InstalledDatabase>> made;
    std::unique_ptr<InstalledDatabase>& entry = made[{nodes, rows}];
    if (!entry) {
        entry = std::make_unique<InstalledDatabase>(nodes, rows);
    }
    return *entry->database;
}

} // namespace ZolvaInstaller::Bench
