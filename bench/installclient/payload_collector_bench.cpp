// The payload collector over existing files whose checksums are correct
// (2,000 files of 10 KiB), against `sha256sum` of the same files in the same
// run: the collector's own cost per file beyond hashing is the difference of
// the two divided by the number of files (counter "overhead_ms/file", goal
// at most 1 ms). A scaling series at 500, 2,000 and 8,000 files reports the
// time per file ("time/file"); at 8,000 it should stay within 1.2 times the
// time at 500. The main log is open, as in a real run.
#include "bench/support/comparison.h"
#include "core/log/log.h"
#include "downloadmanager/download_manager.h"
#include "installclient/sequence/payload_collector.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <random>

namespace {

using namespace ZolvaInstaller;
using InstallClient::ExecutionStatus;
using InstallClient::PayloadCollector;
using InstallClient::PayloadData;

constexpr int kFileSize = 10 << 10;

struct Setup {
    Setup()
    {
        static int argc = 1;
        static char name[] = "bench_payload_collector";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
        Core::Log::OpenLogFile(scratch.filePath("main.log"), false, false);
        manager = std::make_unique<Core::DownloadManager::DownloadManager>();
    }
    ~Setup() { Core::Log::CloseLogFile(false); }

    // `count` files of random content with their checksums, written once.
    const QList<PayloadData>& Files(int count)
    {
        auto found = sets.find(count);
        if (found != sets.end()) {
            return found->second;
        }
        const QString folder = scratch.filePath(QString("files-%1").arg(count));
        QDir().mkpath(folder);
        std::mt19937_64 random{unsigned(count)};
        QList<PayloadData> entries;
        for (int i = 0; i < count; ++i) {
            QByteArray content(kFileSize, Qt::Uninitialized);
            for (int at = 0; at + 8 <= kFileSize; at += 8) {
                const unsigned long long word = random();
                memcpy(content.data() + at, &word, 8);
            }
            PayloadData entry;
            entry.destination = QDir(folder).filePath(QString("f%1.bin").arg(i));
            QFile file(entry.destination);
            if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
                qFatal("cannot write %s", qPrintable(entry.destination));
            }
            entry.checksum = QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
            entry.url = "http://127.0.0.1:9/unused/" + QString::number(i);
            entries.append(entry);
        }
        return sets.emplace(count, entries).first->second;
    }
    QString Folder(int count) const { return scratch.filePath(QString("files-%1").arg(count)); }

    std::unique_ptr<QCoreApplication> app;
    QTemporaryDir scratch;
    std::unique_ptr<Core::DownloadManager::DownloadManager> manager;
    std::map<int, QList<PayloadData>> sets;
};

Setup& Shared()
{
    static Setup setup;
    return setup;
}

// One collection over the files; false unless every file was found correct.
bool Collect(const QList<PayloadData>& entries)
{
    PayloadCollector collector(Shared().manager.get());
    int correct = 0;
    bool done = false;
    QEventLoop loop;
    QObject::connect(&collector, &PayloadCollector::ChecksumVerified, [&](const QString&, bool ok) { correct += ok; });
    QObject::connect(&collector, &PayloadCollector::Done, [&](ExecutionStatus) {
        done = true;
        loop.quit();
    });
    collector.Start(entries);
    if (!done) {
        loop.exec();
    }
    return correct == entries.size();
}

double Sha256sumSeconds(int count)
{
    const auto start = std::chrono::steady_clock::now();
    const std::string command =
        "find '" + Shared().Folder(count).toStdString() + "' -type f -print0 | xargs -0 sha256sum >/dev/null";
    if (Bench::RunCommand(command) != 0) {
        return -1;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void PerFile(benchmark::State& state, int count)
{
    state.counters["time/file"] = benchmark::Counter(double(state.iterations()) * count,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PayloadCollector2000x10KiB(benchmark::State& state)
{
    const QList<PayloadData>& entries = Shared().Files(2000);
    double ours = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!Collect(entries)) {
            state.SkipWithError("a file was not found correct");
            return;
        }
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // The reference in the same case, as often, for the overhead counter.
    double reference = 0;
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) {
        reference += Sha256sumSeconds(2000);
    }
    state.counters["overhead_ms/file"] = (ours - reference) * 1000.0 / double(state.iterations()) / 2000.0;
    PerFile(state, 2000);
}

void BM_Sha256sum2000x10KiB(benchmark::State& state)
{
    Shared().Files(2000);
    for (auto _ : state) {
        if (Sha256sumSeconds(2000) < 0) {
            state.SkipWithError("sha256sum failed");
            return;
        }
    }
    PerFile(state, 2000);
}

void BM_PayloadCollectorScaling(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QList<PayloadData>& entries = Shared().Files(count);
    for (auto _ : state) {
        if (!Collect(entries)) {
            state.SkipWithError("a file was not found correct");
            return;
        }
    }
    PerFile(state, count);
}

BENCHMARK(BM_PayloadCollector2000x10KiB)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Sha256sum2000x10KiB)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_PayloadCollectorScaling)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

ZOLVA_COMPARE("BM_PayloadCollector2000x10KiB", "BM_Sha256sum2000x10KiB", 0);

} // namespace
